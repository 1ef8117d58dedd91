#pragma once
// The votings of one event as the voting list shows them: the open ones, the
// closed and finished ones, which of them the account voted in, and the way
// to the ballot or the results of one of them.

#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/objects/error_message.h"
#include "core/objects/receipt_store.h"
#include "core/objects/voting.h"
#include "core/objects/voting_event.h"
#include "core/protocol/server_response.h"
#include "core/services/app_context.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class VotingListController : public QObject {
    Q_OBJECT
public:
    explicit VotingListController(const AppContext& context, QObject* parent = nullptr);

    const QString tag = QStringLiteral("VotingListController");

    ServerResponse serverResponse;
    std::optional<ErrorMessage> errorMessage;
    std::shared_ptr<ApiServer> server;
    // Absent when the profile has no account for the event: the votings can
    // be looked at, not voted in.
    std::shared_ptr<Account> account;
    std::shared_ptr<VotingEvent> event;
    std::shared_ptr<Voting> highlightedVoting;
    QString scrollBodyKey;
    std::vector<std::shared_ptr<Voting>> openList;
    std::vector<std::shared_ptr<Voting>> closedList;
    bool listLoaded = false;
    // The receipts of the event's accepted ballots on this server, oldest first.
    std::vector<BallotReceipt> receipts;

    void initController(std::shared_ptr<ApiServer> server, std::shared_ptr<Account> account,
                        std::shared_ptr<VotingEvent> event);
    // The screen has been built: the votings are requested (not awaited).
    void onPostFrameCallback();
    // Requests the event's votings and sorts them into the two lists. A press
    // while a request runs is ignored (see refreshing()).
    QCoro::Task<> refreshList();
    [[nodiscard]] bool refreshing() const { return refreshing_; }

    [[nodiscard]] bool isVoted(const Voting& voting) const;
    // When the voting's last ballot was accepted; empty without a receipt.
    [[nodiscard]] QString acceptedLine(const Voting& voting) const;
    // Closed and finished votings are shown under "Beendete Abstimmungen" and
    // open their results.
    [[nodiscard]] static bool isPast(const Voting& voting);
    // Opens the ballot of an open voting or the results of a past one and
    // redraws the list once that screen is closed.
    QCoro::Task<> onGoToVoting(std::shared_ptr<Voting> voting);
    // Back navigation: the home screen asks for its events again.
    void onWillPop();

Q_SIGNALS:
    void changed();

private:
    // The event's votings as the server lists them.
    static QCoro::Task<ServerResponse> _requestVotings(std::shared_ptr<ApiServer> server,
                                                       std::shared_ptr<Account> account,
                                                       std::shared_ptr<VotingEvent> event);
    void _takeVotings(const VotingEvent& shown, ServerResponse answer);
    void _sortVotings(const VotingEvent& shown);
    void _loadReceipts();

    bool refreshing_ = false;

    const AppContext& context_;
};
