/*
 * Keeps the votings of one event in two lists, open and past, and leads from an entry to its
 * ballot or its results. initController comes first, because refreshList ends at once without a
 * server or an event. A refresh lets the request fill the votings of the event itself;
 * _takeVotings then sorts them, reads the receipts again and emits changed(). The receipts are the
 * shared state behind acceptedLine, so they are read again after each answer and each time a
 * pushed page closes.
 */
#include "controllers/voting/voting_list_controller.h"

#include "controllers/page_requests.h"
#include "core/services/home_screen.h"
#include "core/services/interaction.h"
#include "core/services/owned_task.h"
#include "core/utils/log.h"

#include <QDateTime>

VotingListController::VotingListController(const AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

void VotingListController::initController(std::shared_ptr<ApiServer> apiServer,
                                          std::shared_ptr<Account> eventAccount,
                                          std::shared_ptr<VotingEvent> votingEvent) {
    server = std::move(apiServer);
    account = std::move(eventAccount);
    event = std::move(votingEvent);
    listLoaded = false;
    // Must follow the assignments above: the receipts are filtered by the server and event just
    // set.
    _loadReceipts();
    scrollBodyKey =
        QStringLiteral("voting_list;") + QString::number(QDateTime::currentMSecsSinceEpoch());
}

void VotingListController::onPostFrameCallback() {
    Log::d(tag, QStringLiteral("onPostFrameCallback"));
    startFor(this, tag, refreshList());
}

QCoro::Task<> VotingListController::refreshList() {
    // Each answer is appended to the event's votings, which the request
    // empties only when it starts: two overlapping requests would list every
    // voting twice.
    if (refreshing_ || !server || !event) {
        return finishedTask();
    }
    // Set before the request starts and cleared in _takeVotings, so a press in between meets the
    // check above.
    refreshing_ = true;
    serverResponse = ServerResponse::busyResponse();
    errorMessage.reset();
    Q_EMIT changed();
    // The lambda holds the event that was asked, so the answer is sorted from its votings even if
    // initController has put another event in place meanwhile.
    return forOwner(this, tag, _requestVotings(server, account, event),
                    [shown = event](VotingListController* c, ServerResponse answer) {
                        c->_takeVotings(*shown, std::move(answer));
                    });
}

// Takes the pointers by value: they then live in the coroutine's frame and keep the three objects
// alive while the request is suspended.
QCoro::Task<ServerResponse> VotingListController::_requestVotings(
    std::shared_ptr<ApiServer> server, std::shared_ptr<Account> account,
    std::shared_ptr<VotingEvent> event) {
    co_return co_await event->sVotingListRequest(std::move(server), std::move(account));
}

void VotingListController::_takeVotings(const VotingEvent& shown, ServerResponse answer) {
    // Sorted before the answer is judged, so after a failed request the lists show whatever the
    // event holds at that moment. listLoaded becomes true in that case as well, with errorMessage
    // telling the difference.
    _sortVotings(shown);
    refreshing_ = false;
    serverResponse = std::move(answer);
    _loadReceipts();
    if (!serverResponse.isOk(QStringLiteral("refreshList"))) {
        errorMessage = ErrorMessage(serverResponse);
    }
    listLoaded = true;
    Q_EMIT changed();
}

void VotingListController::_sortVotings(const VotingEvent& shown) {
    openList.clear();
    closedList.clear();
    for (const auto& voting : shown.votings) {
        // A voting with a status other than open, closed or finished lands in neither list.
        if (voting->status == QStringLiteral("open")) {
            openList.push_back(voting);
        } else if (isPast(*voting)) {
            closedList.push_back(voting);
        }
    }
    Log::d(tag, QStringLiteral("openList: %1").arg(openList.size()));
    Log::d(tag, QStringLiteral("closedList: %1").arg(closedList.size()));
}

bool VotingListController::isVoted(const Voting& voting) const {
    return account && account->isVoted(voting);
}

QString VotingListController::acceptedLine(const Voting& voting) const {
    // Searched from the back because the receipts run from oldest to newest: with ballots accepted
    // at 10:00 and 10:05 for the same voting, the line tells 10:05.
    for (auto receipt = receipts.rbegin(); receipt != receipts.rend(); ++receipt) {
        if (receipt->votingId == voting.id) {
            return ReceiptStore::acceptedLine(receipt->acceptedAt);
        }
    }
    return {};
}

void VotingListController::_loadReceipts() {
    receipts.clear();
    if (!server || !event) {
        return;
    }
    for (BallotReceipt& receipt : ReceiptStore(context_.userBox()).all()) {
        // The event id alone is not enough: the server's address is compared too, so equal ids on
        // two servers stay apart.
        if (receipt.serverUrl == server->url && receipt.eventId == event->id) {
            receipts.push_back(std::move(receipt));
        }
    }
}

bool VotingListController::isPast(const Voting& voting) {
    return voting.status == QStringLiteral("closed") || voting.status == QStringLiteral("finished");
}

QCoro::Task<> VotingListController::onGoToVoting(std::shared_ptr<Voting> voting) {
    Interaction* port = context_.ui;
    if (!voting || port == nullptr) {
        return finishedTask();
    }
    highlightedVoting = voting;
    std::shared_ptr<PageRequest> request;
    // Only past votings lead to the results; every other status, not just "open", leads to the
    // ballot.
    if (isPast(*voting)) {
        request = std::make_shared<VotingResultPageRequest>(voting, event);
    } else {
        request = std::make_shared<VotingPageRequest>(server, account, voting, event);
    }
    // Only redrawn: a ballot just sent shows its voted mark and its accepted
    // line, and the votings the ballot screen worked on stay as they are.
    return forOwner(this, tag, port->push(std::move(request)),
                    [](VotingListController* c, const std::any&) {
                        // Read before changed() is emitted, as the redraw takes its accepted line
                        // from these receipts.
                        c->_loadReceipts();
                        Q_EMIT c->changed();
                    });
}

void VotingListController::onWillPop() {
    if (HomeScreen* home = context_.home) {
        home->reloadEvents();
    }
}
