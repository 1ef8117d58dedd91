#pragma once
// Collects the participation codes that organisers deposited on a server for
// the profile's keys: a readable code is redeemed, an unreadable one marked,
// and the user is told of both without waiting.

#include "core/controller/interaction.h"
#include "core/objects/api_server.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>

class DepositCollector : public QObject {
public:
    // Notes go to `interaction`, or to Interaction::current() when none is given.
    explicit DepositCollector(Interaction* interaction = nullptr, QObject* parent = nullptr);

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
    // Failures are logged.
    QCoro::Task<> collect(std::shared_ptr<ApiServer> server, std::shared_ptr<Wallet> wallet);

private:
    [[nodiscard]] Interaction* _ui() const;
    QCoro::Task<> _collectDepositedCodes(std::shared_ptr<ApiServer> server,
                                         std::shared_ptr<Wallet> wallet);
    QCoro::Task<> _collectDeposit(std::shared_ptr<ApiServer> server, std::shared_ptr<Wallet> wallet,
                                  std::shared_ptr<VotingEvent> event);

    Interaction* interaction_ = nullptr;
};
