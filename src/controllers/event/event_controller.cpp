/*
 * Keeps the state behind a list of a server's voting events and the sign-in to one of them with a
 * code. initController() sets the server and restores the last group, then onPostFrameCallback()
 * loads its events; onGroupsChanges() and onRefresh() replace them later. These requests share
 * serverResponse, whose result is unpacked into events. The goTo methods set currentEvent, which
 * the code check and onEventLotCodeSubmit() depend on. The controller may be destroyed during a
 * wait, so a QPointer to it is tested before its state is used again.
 */
#include "controllers/event/event_controller.h"

#include "controllers/page_requests.h"
#include "core/objects/wallet.h"
#include "core/services/home_screen.h"
#include "core/services/interaction.h"
#include "core/services/main_controller.h"
#include "core/storage/user_box.h"
#include "core/utils/checksum.h"
#include "core/utils/log.h"

#include <QPointer>

#include <any>
#include <exception>

namespace {

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

EventController::EventController(const AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

// An empty id is the mark for "no group chosen" that the other methods test. The fields are
// cleared explicitly, so the result does not hang on what a new Group starts with.
Group EventController::emptyGroup() {
    Group group;
    group.id.clear();
    group.name.clear();
    return group;
}

void EventController::initController(std::shared_ptr<ApiServer> server) {
    apiServer = std::move(server);
    Log::d(tag, QStringLiteral("initController; apiServer: ") +
                    (apiServer ? apiServer->url : QStringLiteral("null")));
    mode = Mode::event;
    serverResponse = ServerResponse{};
    lotCodeTextController.clear();
    selectedGroup = emptyGroup();
    if (!apiServer) {
        return;
    }
    // The server may come from the server list rather than from the profile:
    // the accounts (and the rows' marks) are those of the profile's entry.
    apiServer->loadAccountsFromWallet(context_.currentWallet());
    MainController* main = context_.main;
    // Without a user box there is no remembered group, and the selection stays empty.
    if (main == nullptr || !main->userBox) {
        return;
    }
    const QString lastId = main->userBox->getLastGroupIdByServer(apiServer->url);
    if (lastId.isEmpty()) {
        return;
    }
    // A remembered group that the server no longer knows is passed over, which also leaves the
    // selection empty.
    if (std::optional<Group> found = apiServer->getGroupById(lastId)) {
        selectedGroup = *found;
    }
}

QCoro::Task<> EventController::onPostFrameCallback() {
    // With no group restored, the empty id makes this call return at once without a request.
    co_await onGroupsChanges(selectedGroup);
}

// Selects the group, remembers it for this server and loads its events. With an empty id or no
// server nothing changes, not even the selection.
QCoro::Task<> EventController::onGroupsChanges(Group group) {
    if (group.id.isEmpty() || !apiServer) {
        co_return;
    }
    QPointer<EventController> self(this);
    try {
        selectedGroup = group;
        MainController* main = context_.main;
        if (main != nullptr && main->userBox) {
            // A failure to store costs only the remembered choice for next time; the events are
            // loaded all the same.
            if (Status stored = main->userBox->setLastGroupIdByServer(apiServer->url, group.id);
                !stored) {
                Log::w(tag, QStringLiteral("onGroupsChanges: ") + stored.error());
            }
        }
        serverResponse = ServerResponse::busyResponse();
        updateMe();
        ServerResponse answer = co_await requestEvents(group);
        if (!self) {
            co_return;
        }
        serverResponse = std::move(answer);
        // Reads serverResponse, so it has to come after the answer was moved there.
        _takeEvents();
        updateMe();
    } catch (const std::exception& exception) {
        Log::e(QStringLiteral("EventController"),
               QStringLiteral("onGroupsChanges: ") + QString::fromUtf8(exception.what()));
        if (self) {
            // Replaces the busy response set before the request, which would otherwise outlast the
            // failure.
            serverResponse = ServerResponse{};
            updateMe();
        }
    }
}

// Needs a server to be set. The coroutine holds its own references to server and account, so both
// stay alive during the wait even if the controller is destroyed or given another server.
QCoro::Task<ServerResponse> EventController::requestEvents(Group group, std::optional<bool> force) {
    const std::shared_ptr<ApiServer> server = apiServer;
    const std::shared_ptr<Account> account = votingAccount;
    co_return co_await server->eventsByGroup(account, std::move(group), force, true);
}

void EventController::_takeEvents() {
    events.clear();
    // The pointer form of any_cast gives null instead of throwing when the result is no event
    // list, so an answer without events leaves the list empty.
    if (const auto* list = std::any_cast<EventList>(&serverResponse.result)) {
        events = *list;
    }
}

// Reloads the groups first and then the events of the chosen group, and finally finds the current
// event again in the new data.
QCoro::Task<> EventController::onRefresh() {
    if (!apiServer) {
        co_return;
    }
    QPointer<EventController> self(this);
    const std::shared_ptr<ApiServer> server = apiServer;
    try {
        serverResponse = ServerResponse::busyResponse();
        updateMe();
        // Only the ids are carried across the reload; group and event are looked up afresh
        // afterwards, since either may be gone by then.
        const QString groupId = selectedGroup.id;
        const std::optional<QString> eventId =
            currentEvent ? std::optional<QString>(currentEvent->id) : std::nullopt;

        ServerResponse groups = co_await server->sGroupListRequest(nullptr);
        if (!self) {
            co_return;
        }
        selectedGroup = server->getGroupById(groupId).value_or(emptyGroup());
        // No group chosen (or it is gone): there is nothing to ask the
        // server for, as when the list is first opened without a group; the
        // group list's answer is the outcome then. Otherwise the list stays
        // busy until the events came, whose answer is the outcome.
        if (selectedGroup.id.isEmpty()) {
            serverResponse = std::move(groups);
            events.clear();
        } else {
            ServerResponse answer = co_await requestEvents(selectedGroup, true);
            if (!self) {
                co_return;
            }
            serverResponse = std::move(answer);
            _takeEvents();
        }
        if (eventId) {
            // If the event has disappeared, the first one that passes the filters takes its place,
            // or none when the filtered list is empty. Without a current event beforehand none is
            // chosen.
            currentEvent = server->getEventById(selectedGroup, *eventId);
            if (!currentEvent) {
                const auto listed = activeEventsForGroup();
                currentEvent = listed.empty() ? nullptr : listed.front();
            }
        }
        updateMe();
    } catch (const std::exception& exception) {
        Log::e(QStringLiteral("EventController"),
               QStringLiteral("onRefresh: ") + QString::fromUtf8(exception.what()));
        if (self) {
            serverResponse = ServerResponse{};
            updateMe();
        }
    }
}

void EventController::onEventFilterOpen(bool value) {
    eventFilterOpen = value;
    updateEventFilter();
}

void EventController::onEventFilterClosed(bool value) {
    eventFilterClosed = value;
    updateEventFilter();
}

void EventController::onEventFilterWithLotCode(bool value) {
    eventFilterWithLotCode = value;
    updateEventFilter();
}

// No request is made here: activeEventsForGroup() applies the filters to the loaded events each
// time it is called, so a redraw is enough.
void EventController::updateEventFilter() {
    Log::d(tag, QStringLiteral("updateEventFilter: open: ") + flag(eventFilterOpen) +
                    QStringLiteral(", closed: ") + flag(eventFilterClosed) +
                    QStringLiteral(", withLotCode: ") + flag(eventFilterWithLotCode));
    updateMe();
}

bool EventController::_hasOpenVotings(const VotingEvent& event) {
    for (const auto& voting : event.votings) {
        if (voting && voting->status == QStringLiteral("open")) {
            return true;
        }
    }
    return false;
}

// The open and closed filters add up: with both set every event qualifies, with neither set none
// does. The account filter then narrows that choice. An event with one open and three closed
// votings counts as open, and one without votings counts as closed.
std::vector<std::shared_ptr<VotingEvent>> EventController::activeEventsForGroup() const {
    std::vector<std::shared_ptr<VotingEvent>> listed;
    for (const auto& event : events) {
        if (!event) {
            continue;
        }
        bool shown = false;
        if (eventFilterOpen || eventFilterClosed) {
            const bool open = _hasOpenVotings(*event);
            shown = (eventFilterOpen && open) || (eventFilterClosed && !open);
        }
        if (shown && eventFilterWithLotCode) {
            shown = accountForEvent(*event) != nullptr;
        }
        if (shown) {
            listed.push_back(event);
        }
    }
    return listed;
}

// Null means no account, but also no wallet or no server, so callers treat all three cases alike.
std::shared_ptr<Account> EventController::accountForEvent(const VotingEvent& event) const {
    MainController* main = context_.main;
    if (main == nullptr || !main->wallet || !apiServer) {
        return nullptr;
    }
    return main->wallet->accountForEvent(*apiServer, event.id);
}

bool EventController::hasValidAccount(const VotingEvent& event) const {
    const std::shared_ptr<Account> account = accountForEvent(event);
    return account && account->isValidAccount();
}

// Open votings the account has not yet recorded a vote for. With an open count of 3 and two open
// votings found in the account, the result is 1; without an account it is the full 3.
qint64 EventController::newVotingsCount(const VotingEvent& event) const {
    const std::shared_ptr<Account> account = accountForEvent(event);
    qint64 voted = 0;
    if (account) {
        for (const auto& voting : event.votings) {
            // Closed votings are left out even when the account holds them, because the sum is
            // taken from the open count alone.
            if (voting && voting->status == QStringLiteral("open") &&
                account->votings.contains(voting->id)) {
                ++voted;
            }
        }
    }
    return event.votingCount.open - voted;
}

// Sums up which kinds of accounts the server holds for a group. An account for "verein/mv2025"
// with an encrypted private key and one for "verein" without it together give both for the group
// "verein".
EventController::GroupAccounts EventController::groupAccounts(const Group& group) const {
    if (!apiServer || group.id.isEmpty()) {
        return GroupAccounts::none;
    }
    bool withKeys = false;
    bool withoutKeys = false;
    for (const auto& account : *apiServer->accounts) {
        // Accounts without an event id cannot be matched to a group.
        if (!account || !account->eventId) {
            continue;
        }
        // "verein/mv2025" belongs to "verein"; an id without "/" is a group's id.
        const QString groupOfEvent = account->eventId->section(u'/', 0, 0);
        if (groupOfEvent != group.id) {
            continue;
        }
        (account->privateKeyXEnc ? withKeys : withoutKeys) = true;
    }
    if (withKeys && withoutKeys) {
        return GroupAccounts::both;
    }
    if (withKeys) {
        return GroupAccounts::withKeys;
    }
    return withoutKeys ? GroupAccounts::withoutKeys : GroupAccounts::none;
}

QCoro::Task<> EventController::goToVotingLotPage(std::shared_ptr<VotingEvent> event) {
    Interaction* ui = context_.ui;
    if (!event || ui == nullptr) {
        co_return;
    }
    // Set before the page opens, since the code check and the submission work on currentEvent and
    // refuse without it.
    currentEvent = event;
    highlightedEvent = event;
    updateMe();
    QPointer<EventController> self(this);
    try {
        (void)co_await ui->push(std::make_shared<EventLotPageRequest>(apiServer, event));
        if (self) {
            updateMe();
        }
    } catch (const std::exception& exception) {
        Log::e(QStringLiteral("EventController"),
               QStringLiteral("goToVotingLotPage: ") + QString::fromUtf8(exception.what()));
    }
}

QCoro::Task<> EventController::goToVotingPage(std::shared_ptr<VotingEvent> event) {
    Interaction* ui = context_.ui;
    if (!event || ui == nullptr) {
        co_return;
    }
    currentEvent = event;
    // May be null. It goes to the voting list and is also the account that requestEvents() uses
    // from now on.
    votingAccount = accountForEvent(*event);
    highlightedEvent = event;
    QPointer<EventController> self(this);
    try {
        (void)co_await ui->push(
            std::make_shared<VotingListPageRequest>(votingAccount, apiServer, event));
        if (!self) {
            co_return;
        }
        // Evaluated only once the pushed page has been left, with the code and wallet as they are
        // by then.
        if (votingAllowNext()) {
            updateMe();
            co_return;
        }
        // Went on from the sign-in screen without an account: back to what
        // lies below it, not to the sign-in screen.
        if (Interaction* now = context_.ui) {
            now->pop();
        }
    } catch (const std::exception& exception) {
        Log::e(QStringLiteral("EventController"),
               QStringLiteral("goToVotingPage: ") + QString::fromUtf8(exception.what()));
    }
}

void EventController::updateMe() {
    Log::d(tag, QStringLiteral("updateMe()"));
    Q_EMIT changed();
}

// An account for the event is enough even without a code; a running request or a missing event
// blocks both ways.
bool EventController::votingAllowNext() const {
    if (serverResponse.busy || !currentEvent) {
        return false;
    }
    return _checkLotCodeField() || accountForEvent(*currentEvent) != nullptr;
}

bool EventController::_checkLotCodeField() const {
    // Worked out ahead of the check for a current event because the log line needs it, hence the
    // fallback to 0.
    const qsizetype patternLength = currentEvent ? currentEvent->lotCodeRules.pattern.size() : 0;
    // The code is its holder's secret: its length only.
    Log::d(tag, QStringLiteral("_checkLotCodeField: code: (%1 characters); pattern length: %2")
                    .arg(lotCodeTextController.size())
                    .arg(patternLength));
    if (serverResponse.busy || !currentEvent) {
        return false;
    }
    const LotCodeRules& rules = currentEvent->lotCodeRules;
    // The code is measured against the current event's own rules, so the same text can pass for
    // one event and fail for another.
    return crcPass(int(rules.crcLength), int(patternLength), lotCodeTextController);
}

void EventController::onInputChanged(QString text) {
    lotCodeTextController = std::move(text);
    Log::d(tag, QStringLiteral("onInputChanged()"));
    // The redraw lets the screen ask votingAllowNext() again for the new text.
    updateMe();
}

// Redeems the typed code for credentials and gives true only when the credential was received and
// the keys were submitted as well. Success leads on to the voting list; otherwise the answer of
// the step that fell short goes to serverResponse.
QCoro::Task<bool> EventController::onEventLotCodeSubmit() {
    Log::d(tag, QStringLiteral("onEventLotCodeSubmit()"));
    if (submitting_) {
        // Enter is not held back by the disabled button: one redemption at a time.
        Log::d(tag, QStringLiteral("onEventLotCodeSubmit: a sign-in is running"));
        co_return false;
    }
    MainController* main = context_.main;
    if (main == nullptr || !main->wallet || !currentEvent || !apiServer) {
        serverResponse = ServerResponse{};
        serverResponse.setErrorMessage(QStringLiteral("Wallet not encrypted"));
        updateMe();
        co_return false;
    }
    // Set before the wait and cleared after it. Exceptions from the request are caught in between,
    // so a failed redemption does not block the next one.
    submitting_ = true;
    serverResponse = ServerResponse::busyResponse();
    updateMe();
    // Local references tie the outcome to the event and server the code was entered for, even if
    // the selection changes during the wait.
    const std::shared_ptr<Wallet> wallet = main->wallet;
    const std::shared_ptr<VotingEvent> event = currentEvent;
    const std::shared_ptr<ApiServer> server = apiServer;
    QPointer<EventController> self(this);
    CredentialResponse response;
    try {
        response = co_await wallet->requestCredentialsFromLot(event, lotCodeTextController, server);
    } catch (const std::exception& exception) {
        Log::e(QStringLiteral("EventController"),
               QStringLiteral("onEventLotCodeSubmit: ") + QString::fromUtf8(exception.what()));
        // The assignment above did not take place, so credentialReceived is still unset and this
        // text reaches the screen through the last branch below.
        response.lotResponse = ServerResponse{};
        response.lotResponse->setErrorMessage(QStringLiteral("Unexpected error"));
    }
    // An unset flag counts as false.
    const bool credentialReceived = response.credentialReceived.value_or(false);
    const bool signedIn = credentialReceived && response.keySubmitted.value_or(false);
    if (!self) {
        // The outcome comes from locals and can still be reported when the controller is gone.
        co_return signedIn;
    }
    submitting_ = false;
    if (signedIn) {
        serverResponse.busy = false;
        if (HomeScreen* home = context_.home) {
            home->reloadEvents();
        }
        // Looked up after the redemption, because an account for the event may not have existed
        // before it.
        votingAccount = accountForEvent(*event);
        highlightedEvent = event;
        updateMe();
        // The voting list takes the sign-in screen's place, so that going
        // back from it leads to the screen that opened the sign-in.
        if (Interaction* ui = context_.ui) {
            ui->replaceTop(std::make_shared<VotingListPageRequest>(votingAccount, server, event));
        }
    } else if (credentialReceived) {
        // The code was redeemed but the keys were not submitted, so the answer to the key step is
        // the one to show.
        serverResponse = response.keyResponse.value_or(ServerResponse{});
    } else {
        serverResponse = response.lotResponse.value_or(ServerResponse{});
    }
    // Replacing the screen may have ended the controller, so it is tested once more before the
    // redraw.
    if (self) {
        updateMe();
    }
    co_return signedIn;
}
