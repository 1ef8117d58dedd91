/*
 * Keeps the state behind one server's event list and redeems a typed participation code. A screen
 * calls initController first; choosing a group then loads its events, and the getters work out
 * lists, accounts and counts on demand from the fields here and the main controller's wallet. Both
 * state-changing coroutines follow one pattern: put a busy response in serverResponse, emit
 * changed, await, store the answer, emit changed again.
 */
#include "ui/event/event_controller.h"

#include "controller/main_controller.h"
#include "objects/wallet.h"
#include "storage/user_box.h"
#include "utils/checksum.h"
#include "utils/log.h"

#include <QPointer>

#include <any>

EventController::EventController(QObject* parent) : QObject(parent) {}

// Only restores the selection: no events are requested and changed is not emitted, so the caller
// draws the new state itself.
void EventController::initController(std::shared_ptr<ApiServer> server) {
    apiServer = std::move(server);
    Log::d(tag, QStringLiteral("initController; apiServer: ") +
                    (apiServer ? apiServer->url : QStringLiteral("null")));
    serverResponse = ServerResponse{};
    lotCodeTextController.clear();
    selectedGroup = Group{};
    selectedGroup.name.clear();
    // The selection stays the empty group when there is no main controller, user box or server,
    // and also when the stored id names no group of this server.
    MainController* main = MainController::to();
    if (main != nullptr && main->userBox && apiServer) {
        const QString lastId = main->userBox->getLastGroupIdByServer(apiServer->url);
        if (!lastId.isEmpty()) {
            if (std::optional<Group> found = apiServer->getGroupById(lastId)) {
                selectedGroup = *found;
            }
        }
    }
}

QCoro::Task<> EventController::onGroupsChanges(Group group) {
    if (group.id.isEmpty() || !apiServer) {
        co_return;
    }
    selectedGroup = group;
    MainController* main = MainController::to();
    if (main != nullptr && main->userBox) {
        // A failed store is only logged: the choice still holds for this run.
        if (Status stored = main->userBox->setLastGroupIdByServer(apiServer->url, group.id);
            !stored) {
            Log::w(tag, QStringLiteral("onGroupsChanges: ") + stored.error());
        }
    }
    // Announced before the await so that a loader can show; the former events stay listed until
    // the answer arrives.
    serverResponse = ServerResponse::busyResponse();
    Q_EMIT changed();
    // The controller may be destroyed while the coroutine is suspended. The QPointer is null then,
    // and no member may be touched any more.
    QPointer<EventController> self(this);
    ServerResponse answer = co_await requestEvents(group);
    if (!self) {
        co_return;
    }
    serverResponse = std::move(answer);
    // Cleared before the type test, so a failed request leaves an empty list and not the former
    // group's events. The pointer form of any_cast gives null for another type instead of
    // throwing.
    events.clear();
    if (const auto* list = std::any_cast<EventList>(&serverResponse.result)) {
        events = *list;
    }
    Q_EMIT changed();
}

QCoro::Task<ServerResponse> EventController::requestEvents(Group group, std::optional<bool> force) {
    // The local copy keeps the server alive during the await, even if apiServer is replaced. A
    // server must be set, which onGroupsChanges checks beforehand.
    const std::shared_ptr<ApiServer> server = apiServer;
    co_return co_await server->eventsByGroup(votingAccount, std::move(group), force, true);
}

void EventController::onEventFilterOpen(bool value) {
    eventFilterOpen = value;
    Q_EMIT changed();
}

void EventController::onEventFilterClosed(bool value) {
    eventFilterClosed = value;
    Q_EMIT changed();
}

void EventController::onEventFilterWithLotCode(bool value) {
    eventFilterWithLotCode = value;
    Q_EMIT changed();
}

// One open voting is enough; an event without votings counts as closed.
bool EventController::_hasOpenVotings(const VotingEvent& event) {
    for (const auto& voting : event.votings) {
        if (voting && voting->status == QStringLiteral("open")) {
            return true;
        }
    }
    return false;
}

std::vector<std::shared_ptr<VotingEvent>> EventController::activeEventsForGroup() const {
    std::vector<std::shared_ptr<VotingEvent>> listed;
    for (const auto& event : events) {
        if (!event) {
            continue;
        }
        bool shown = false;
        // With both filters off nothing is listed, with both on the state does not matter. An
        // event with one open and two finished votings passes only as open.
        if (eventFilterOpen || eventFilterClosed) {
            const bool open = _hasOpenVotings(*event);
            shown = (eventFilterOpen && open) || (eventFilterClosed && !open);
        }
        // Narrows the result further and accepts an invalid account too. Tested last, so the
        // wallet is asked only about events that would be listed.
        if (shown && eventFilterWithLotCode) {
            shown = accountForEvent(*event) != nullptr;
        }
        if (shown) {
            listed.push_back(event);
        }
    }
    return listed;
}

std::shared_ptr<Account> EventController::accountForEvent(const VotingEvent& event) const {
    MainController* main = MainController::to();
    if (main == nullptr || !main->wallet || !apiServer) {
        return nullptr;
    }
    return main->wallet->accountForEvent(*apiServer, event.id);
}

bool EventController::hasValidAccount(const VotingEvent& event) const {
    const std::shared_ptr<Account> account = accountForEvent(event);
    return account && account->isValidAccount();
}

// With an open count of 3 and one listed open voting found in the account's votings the result is
// 2. Without an account it is the full open count.
qint64 EventController::newVotingsCount(const VotingEvent& event) const {
    const std::shared_ptr<Account> account = accountForEvent(event);
    qint64 voted = 0;
    if (account) {
        for (const auto& voting : event.votings) {
            if (voting && voting->status == QStringLiteral("open") &&
                account->votings.contains(voting->id)) {
                ++voted;
            }
        }
    }
    return event.votingCount.open - voted;
}

// An existing account is enough, so a returning participant need not type the code again.
bool EventController::votingAllowNext() const {
    if (serverResponse.busy || !currentEvent) {
        return false;
    }
    return _checkLotCodeField() || accountForEvent(*currentEvent) != nullptr;
}

bool EventController::_checkLotCodeField() const {
    if (serverResponse.busy || !currentEvent) {
        return false;
    }
    const LotCodeRules& rules = currentEvent->lotCodeRules;
    return crcPass(int(rules.crcLength), int(rules.pattern.size()), lotCodeTextController);
}

QCoro::Task<bool> EventController::onEventLotCodeSubmit() {
    Log::d(tag, QStringLiteral("onEventLotCodeSubmit()"));
    MainController* main = MainController::to();
    if (main == nullptr || !main->wallet || !currentEvent || !apiServer) {
        serverResponse = ServerResponse{};
        serverResponse.setErrorMessage(QStringLiteral("Wallet not encrypted"));
        co_return false;
    }
    serverResponse = ServerResponse::busyResponse();
    Q_EMIT changed();
    // Holds the wallet across the await, like the server in requestEvents.
    const std::shared_ptr<Wallet> wallet = main->wallet;
    QPointer<EventController> self(this);
    CredentialResponse response =
        co_await wallet->requestCredentialsFromLot(currentEvent, lotCodeTextController, apiServer);
    if (!self) {
        co_return false;
    }
    bool signedIn = false;
    // Sign-in needs both steps. If only the credential arrived, the key step's response is kept;
    // otherwise the lot step's. A missing flag counts as false.
    if (response.credentialReceived.value_or(false) && response.keySubmitted.value_or(false)) {
        serverResponse.busy = false;
        votingAccount = accountForEvent(*currentEvent);
        signedIn = true;
    } else if (response.credentialReceived.value_or(false)) {
        serverResponse = response.keyResponse.value_or(ServerResponse{});
    } else {
        serverResponse = response.lotResponse.value_or(ServerResponse{});
    }
    Q_EMIT changed();
    co_return signedIn;
}
