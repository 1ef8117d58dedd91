#pragma once
// Collects the participation codes that organisers deposited on a server for
// the profile's keys: a readable code is redeemed, an unreadable one marked,
// and the user is told of both, one note after the other.

#include "core/objects/api_server.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/services/app_context.h"
#include "core/services/interaction.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class DepositCollector : public QObject {
public:
    // What the user is told about one event's deposited code.
    struct Note {
        QString title;
        QString text;
        // New keys, as opposed to a code that could not be used.
        bool newKeys = false;
    };
    struct Outcome {
        // Codes were redeemed: the lists of the user's events are out of date.
        bool codesTaken = false;
        // New keys first: a failure must not hide them.
        std::vector<Note> notes;
    };

    // Notes go to the context's UI port.
    explicit DepositCollector(const AppContext& context, QObject* parent = nullptr);

    // Whether the profile's keys are known to be registered on `server`, as
    // collecting needs; logs why not.
    [[nodiscard]] static bool allowed(const std::shared_ptr<ApiServer>& server,
                                      const std::shared_ptr<Wallet>& wallet);
    // Asks `server` whether it holds the profile's keys and notes the answer
    // on the profile's own account; nothing without a server or profile.
    static QCoro::Task<> checkUsersPubKeyOnServer(std::shared_ptr<ApiServer> server,
                                                  std::shared_ptr<Wallet> wallet);

    // Goes through the events of every group of `server` and collects their
    // deposited codes; stops when `wallet` is no longer the current profile.
    // Failures are logged. Tells nothing yet.
    QCoro::Task<Outcome> gather(std::shared_ptr<ApiServer> server, std::shared_ptr<Wallet> wallet);
    // Shows the notes one after the other, each once the one before is closed.
    QCoro::Task<> tell(std::vector<Note> notes);
    // gather, then tell.
    QCoro::Task<> collect(std::shared_ptr<ApiServer> server, std::shared_ptr<Wallet> wallet);

private:
    [[nodiscard]] Interaction* _ui() const;
    QCoro::Task<Outcome> _collectDepositedCodes(std::shared_ptr<ApiServer> server,
                                                std::shared_ptr<Wallet> wallet);
    // What to tell of the event's deposit; none when there is nothing to tell.
    QCoro::Task<std::optional<Note>> _collectDeposit(std::shared_ptr<ApiServer> server,
                                                     std::shared_ptr<Wallet> wallet,
                                                     std::shared_ptr<VotingEvent> event);

    const AppContext& context_;
};
