#pragma once
// "Meine Veranstaltungen": the events the profile holds accounts for, each
// with its details fetched from its server; a newer fetch supersedes one in flight.

#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

// One row of the user's events: the event account, its server and the event.
struct EventObj {
    std::shared_ptr<ApiServer> server;
    std::shared_ptr<Account> account;
    std::shared_ptr<VotingEvent> event;
};

class ProfileEventsFetcher : public QObject {
public:
    using QObject::QObject;

    // A row for every valid event account of `wallet`, in the profile's order;
    // an event whose details could not be fetched is listed with what could be
    // read. None when a newer fetch or supersede() took over meanwhile.
    [[nodiscard]] QCoro::Task<std::optional<std::vector<EventObj>>> fetch(
        std::shared_ptr<Wallet> wallet);
    // The fetch in flight delivers nothing (the profile was locked or changed).
    void supersede() { ++generation_; }
    // Whether a fetch, superseded or not, is still running.
    [[nodiscard]] bool fetching() const { return running_ > 0; }

private:
    int generation_ = 0;
    int running_ = 0;
};
