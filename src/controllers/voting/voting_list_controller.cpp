#include "controllers/voting/voting_list_controller.h"

#include "controllers/home/index_controller.h"
#include "controllers/page_requests.h"
#include "core/controller/interaction.h"
#include "core/controller/main_controller.h"
#include "core/utils/log.h"

#include <QDateTime>
#include <QPointer>

VotingListController::VotingListController(QObject* parent) : QObject(parent) {}

void VotingListController::initController(std::shared_ptr<ApiServer> apiServer,
                                          std::shared_ptr<Account> eventAccount,
                                          std::shared_ptr<VotingEvent> votingEvent) {
    server = std::move(apiServer);
    account = std::move(eventAccount);
    event = std::move(votingEvent);
    listLoaded = false;
    _loadReceipts();
    scrollBodyKey =
        QStringLiteral("voting_list;") + QString::number(QDateTime::currentMSecsSinceEpoch());
}

void VotingListController::onPostFrameCallback() {
    Log::d(tag, QStringLiteral("onPostFrameCallback"));
    refreshList();  // runs on by itself
}

QCoro::Task<> VotingListController::refreshList() {
    // Each answer is appended to the event's votings, which the request
    // empties only when it starts: two overlapping requests would list every
    // voting twice.
    if (refreshing_ || !server || !event) {
        co_return;
    }
    refreshing_ = true;
    QPointer<VotingListController> self(this);
    serverResponse = ServerResponse::busyResponse();
    errorMessage.reset();
    Q_EMIT changed();

    ServerResponse answer = co_await _requestVotings();
    if (!self) {
        co_return;
    }
    refreshing_ = false;
    serverResponse = std::move(answer);
    _loadReceipts();
    if (!serverResponse.isOk(QStringLiteral("refreshList"))) {
        errorMessage = ErrorMessage(serverResponse);
    }
    listLoaded = true;
    Q_EMIT changed();
}

QCoro::Task<ServerResponse> VotingListController::_requestVotings() {
    QPointer<VotingListController> self(this);
    const std::shared_ptr<VotingEvent> shown = event;
    ServerResponse answer = co_await shown->sVotingListRequest(server, account);
    if (!self) {
        co_return answer;
    }
    openList.clear();
    closedList.clear();
    for (const auto& voting : shown->votings) {
        if (voting->status == QStringLiteral("open")) {
            openList.push_back(voting);
        } else if (isPast(*voting)) {
            closedList.push_back(voting);
        }
    }
    Log::d(tag, QStringLiteral("openList: %1").arg(openList.size()));
    Log::d(tag, QStringLiteral("closedList: %1").arg(closedList.size()));
    co_return answer;
}

bool VotingListController::isVoted(const Voting& voting) const {
    return account && account->isVoted(voting);
}

QString VotingListController::acceptedLine(const Voting& voting) const {
    for (auto receipt = receipts.rbegin(); receipt != receipts.rend(); ++receipt) {
        if (receipt->votingId == voting.id) {
            return ReceiptStore::acceptedLine(receipt->acceptedAt);
        }
    }
    return {};
}

void VotingListController::_loadReceipts() {
    receipts.clear();
    const MainController* main = MainController::to();
    if (!server || !event || main == nullptr) {
        return;
    }
    for (BallotReceipt& receipt : ReceiptStore(main->userBox).all()) {
        if (receipt.serverUrl == server->url && receipt.eventId == event->id) {
            receipts.push_back(std::move(receipt));
        }
    }
}

bool VotingListController::isPast(const Voting& voting) {
    return voting.status == QStringLiteral("closed") || voting.status == QStringLiteral("finished");
}

QCoro::Task<> VotingListController::onGoToVoting(std::shared_ptr<Voting> voting) {
    Interaction* port = Interaction::current();
    if (!voting || port == nullptr) {
        co_return;
    }
    QPointer<VotingListController> self(this);
    highlightedVoting = voting;
    std::shared_ptr<PageRequest> request;
    if (isPast(*voting)) {
        request = std::make_shared<VotingResultPageRequest>(voting, event);
    } else {
        request = std::make_shared<VotingPageRequest>(server, account, voting, event);
    }
    (void)co_await port->push(std::move(request));
    if (!self) {
        co_return;
    }
    // Only redrawn: a ballot just sent shows its voted mark and its accepted
    // line, and the votings the ballot screen worked on stay as they are.
    _loadReceipts();
    Q_EMIT changed();
}

void VotingListController::onWillPop() {
    if (IndexController* index = IndexController::to()) {
        index->reRequestEvents();  // runs on by itself
    }
}
