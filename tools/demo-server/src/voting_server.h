#pragma once
// One voting server of the demo, reached under its own path: its key pairs,
// groups, events and votings, participation codes, participants, ballots and
// (when it requires registration) its identity verification service. It
// answers every request message with the answer map or a rejection; the
// envelope around both is the dispatcher's business.

#include "answer_profile.h"
#include "ballot_box.h"
#include "core/protocol/value.h"
#include "demo_data.h"
#include "envelope.h"
#include "key_store.h"
#include "lot_code_registry.h"
#include "participant_registry.h"
#include "rejection.h"
#include "verification_service.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class VotingServer {
public:
    struct Setup {
        QString baseUrl;  // https://127.0.0.1:PORT
        QString host;     // 127.0.0.1
        PartyKeys keys;
        PartyKeys organiserKeys;
        PublicKeyX outsiderKey;  // no profile holds its private key
        QByteArray seed;
        int freshCodesPerEvent = 0;
        std::function<void()> changed;  // state that must outlive a restart changed
    };
    // Codes ready to be handed out, per event.
    struct EventCodes {
        QString eventId;
        QString shortReference;  // the event part of a short code
        QStringList derived;     // the same on every start
        QStringList fresh;       // made at this start
    };

    VotingServer(DemoServerData data, Setup setup);
    // The verification service refers to the participants: the server stays put.
    VotingServer(const VotingServer&) = delete;
    VotingServer& operator=(const VotingServer&) = delete;

    [[nodiscard]] const QString& path() const { return data_.path; }
    // How the server list names it: host, port and path.
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString url() const { return setup_.baseUrl + u'/' + data_.path; }
    [[nodiscard]] const KeyPairEd& signingKey() const { return setup_.keys.ed; }
    [[nodiscard]] Value serverListEntry(AnswerProfile profile) const;
    [[nodiscard]] VerificationService* verification() { return verification_.get(); }
    [[nodiscard]] const QList<EventCodes>& readyCodes() const { return readyCodes_; }

    // The answer in the words of `profile`.
    [[nodiscard]] OrRejection<Value> handle(const IncomingMessage& message, AnswerProfile profile);

    // For the admin interface of tests.
    [[nodiscard]] Value ballotsJson() const { return ballots_.toJson(); }
    [[nodiscard]] Value participantsJson() const { return participants_.toJson(); }
    [[nodiscard]] bool setVotingStatus(const QString& eventId, const QString& votingId,
                                       const QString& status);
    // Whether lists carry the voting's options; only its details do otherwise.
    [[nodiscard]] bool setListedOptions(const QString& eventId, const QString& votingId,
                                        bool listed);
    [[nodiscard]] QStringList issueCodes(const QString& eventId, int count);

    [[nodiscard]] Value toJson() const;
    void fromJson(const Value& json);

private:
    struct Deposit {
        QString participantId;
        QString eventId;
        QString code;
        bool wrongKey = false;
    };

    [[nodiscard]] OrRejection<Value> _serverDetails(AnswerProfile profile) const;
    [[nodiscard]] OrRejection<Value> _groupList(AnswerProfile profile) const;
    [[nodiscard]] OrRejection<Value> _eventList(const IncomingMessage& message,
                                                AnswerProfile profile) const;
    [[nodiscard]] OrRejection<Value> _eventDetails(const IncomingMessage& message,
                                                   AnswerProfile profile) const;
    [[nodiscard]] OrRejection<Value> _votingList(const IncomingMessage& message,
                                                 AnswerProfile profile) const;
    [[nodiscard]] OrRejection<Value> _votingDetails(const IncomingMessage& message,
                                                    AnswerProfile profile) const;
    [[nodiscard]] OrRejection<Value> _participantDetails(const IncomingMessage& message,
                                                         AnswerProfile profile) const;
    [[nodiscard]] OrRejection<Value> _lot(const IncomingMessage& message, AnswerProfile profile);
    [[nodiscard]] OrRejection<Value> _lotCode(const IncomingMessage& message,
                                              AnswerProfile profile) const;
    [[nodiscard]] OrRejection<Value> _keySubmission(const IncomingMessage& message,
                                                    AnswerProfile profile);
    [[nodiscard]] OrRejection<Value> _ballot(const IncomingMessage& message, AnswerProfile profile);

    [[nodiscard]] Value _groups(AnswerProfile profile) const;
    // An event by its id, or by "#" and the part of its id after the group.
    [[nodiscard]] DemoEvent* _event(const QString& reference);
    [[nodiscard]] const DemoEvent* _event(const QString& reference) const;
    [[nodiscard]] static const DemoVoting* _voting(const DemoEvent& event, const QString& id);
    // The IV of a deposited code's encryption for `recipient`.
    [[nodiscard]] QString _depositIv(const Deposit& deposit, const PublicKeyX& recipient) const;
    [[nodiscard]] bool _depositFlag(const QString& eventId,
                                    const std::optional<QString>& participantId) const;
    [[nodiscard]] OrRejection<QString> _decrypt(const IncomingMessage& message,
                                                const char* key) const;
    void _issueStartCodes();

    DemoServerData data_;
    Setup setup_;
    LotCodeRegistry lotCodes_;
    ParticipantRegistry participants_;
    BallotBox ballots_;
    std::unique_ptr<VerificationService> verification_;
    QList<Deposit> deposits_;
    QList<EventCodes> readyCodes_;
};
