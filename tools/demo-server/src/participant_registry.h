#pragma once
// The participants of one voting server and the public keys they submitted.
// A participant either belongs to one event (made when a participation code
// is redeemed) or to the server as a whole (registered through the identity
// verification service). A credential authorises one key submission; only
// its SHA-256 digest is kept.

#include "core/protocol/value.h"
#include "rejection.h"

#include <QString>

#include <map>
#include <optional>

struct Participant {
    QString id;
    QString eventId;  // empty for a participant registered by the verification service
    std::optional<QString> credentialDigest;
    std::optional<QString> publicKey;  // public key pair text
};

class ParticipantRegistry {
public:
    // A new participant of `eventId` and the credential for its key submission.
    struct Issued {
        QString participantId;
        QString credential;
    };
    [[nodiscard]] Issued createForEvent(const QString& eventId);
    // A new credential for the server-wide participant `participantId`
    // (made when missing); an earlier credential is no longer valid.
    [[nodiscard]] QString issueCredential(const QString& participantId);

    // Registers `publicKey` for the participant when `credential` is the one
    // issued to it for this event (empty: the server-wide participant). The
    // credential is used up; earlier keys are replaced.
    [[nodiscard]] std::optional<Rejection> submitKeys(const QString& participantId,
                                                      const QString& eventId,
                                                      const QString& credential,
                                                      const QString& publicKey);

    // Whether `credential` is the one the participant may still submit keys with.
    [[nodiscard]] bool credentialPending(const QString& participantId,
                                         const QString& credential) const;

    [[nodiscard]] const Participant* find(const QString& participantId) const;
    [[nodiscard]] int keysSubmitted(const QString& eventId) const;

    [[nodiscard]] Value toJson() const;
    void fromJson(const Value& json);

private:
    std::map<QString, Participant> participants_;
};
