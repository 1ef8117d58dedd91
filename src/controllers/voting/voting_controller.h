#pragma once
// The ballot of one voting: the votes and comments the user gives, what each
// option card shows, whether the ballot is complete, and sending it signed
// with the event account.

#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/objects/ballot_rules.h"
#include "core/objects/error_message.h"
#include "core/objects/receipt_store.h"
#include "core/objects/voting.h"
#include "core/objects/voting_event.h"
#include "core/protocol/server_response.h"
#include "core/services/app_context.h"
#include "core/services/interaction.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

// The pop-up with the large buttons of a consensus scale; hands back the
// chosen value (qint64) when a button was tapped, nothing otherwise.
struct VotePopupPageRequest : PageRequest {
    VotePopupPageRequest(std::shared_ptr<Voting> voting, QString title,
                         std::shared_ptr<VotingOption> option, bool slowMachine)
        : voting(std::move(voting)),
          title(std::move(title)),
          option(std::move(option)),
          slowMachine(slowMachine) {}
    [[nodiscard]] QString pageName() const override { return QStringLiteral("VotePopupPage"); }

    std::shared_ptr<Voting> voting;
    QString title;
    std::shared_ptr<VotingOption> option;
    // Shown at once, without the fade-in.
    bool slowMachine = false;
};

// What stands at the end of an option's vote row.
struct OptionIndicator {
    enum class Kind {
        circle,  // consensus scales: the vote on its colour
        square,  // yes/no: the symbol of the vote
        radio,   // single choice
        check,   // multiple choice
        plain,   // any other type: a square without function
    };
    Kind kind = Kind::plain;
    std::optional<qint64> vote;
    // A tap on the circle opens the pop-up.
    bool opensPopup = false;
    // Radio button and check box.
    bool checked = false;
};

class VotingController : public QObject {
    Q_OBJECT
public:
    explicit VotingController(const AppContext& context, QObject* parent = nullptr);

    const QString tag = QStringLiteral("VotingController");

    std::shared_ptr<ApiServer> server;
    std::shared_ptr<Account> account;
    std::shared_ptr<Voting> voting;
    std::shared_ptr<VotingEvent> event;
    ServerResponse serverResponse;
    std::optional<ErrorMessage> errorMessage;
    bool ballotChanged = false;
    QString singleChoiceId;
    // The receipts of this voting's accepted ballots, oldest first.
    std::vector<BallotReceipt> receipts;

    // The size of the window and whether it runs on a desktop platform; the
    // screen keeps them current. They decide which inline rows fit.
    QSize screenSize;
    bool desktopPlatform = true;

    // Stores the four; the account's participant id is opened when needed.
    // A voting that came without options is completed from the server; the
    // returned task ends when that is done (callers need not wait for it).
    QCoro::Task<> initController(std::shared_ptr<ApiServer> server,
                                 std::shared_ptr<Account> account, std::shared_ptr<Voting> voting,
                                 std::shared_ptr<VotingEvent> event);

    // The rules of the shown voting's ballot; the ballot's queries below are theirs.
    [[nodiscard]] BallotRules rules() const { return BallotRules(voting); }
    [[nodiscard]] qint64 requestedVotesCount() const;
    [[nodiscard]] bool isVoted(const VotingOption& option) const;
    [[nodiscard]] std::vector<qint64> offeredValues() const;
    [[nodiscard]] bool ballotComplete() const;
    [[nodiscard]] QStringList missingComments() const;
    [[nodiscard]] QString sendQuestion() const;
    [[nodiscard]] bool commentFits(const QString& text) const;

    // What the screen shows.
    [[nodiscard]] bool slowMachine() const;
    [[nodiscard]] bool hasSpaceForLongButtonsList() const;
    // Whether the option cards show a row of inline vote buttons.
    [[nodiscard]] bool showsEmbeddedVoting() const;
    [[nodiscard]] QString votingTileTitle() const;
    [[nodiscard]] OptionIndicator votingResultIndicator(const VotingOption& option) const;
    // The short description and the link under an option's name; empty when
    // there is neither.
    [[nodiscard]] static QString optionSubtitle(const VotingOption& option);
    [[nodiscard]] bool showsOptionCommentBox(const VotingOption& option) const;
    [[nodiscard]] bool showsVotingCommentBox() const;
    // When the server accepted the ballot, and which one a new ballot replaced.
    [[nodiscard]] QStringList acceptedLines() const { return ReceiptStore::lines(receipts); }
    // Only the event account can send the ballot.
    [[nodiscard]] bool canSend() const { return account != nullptr; }

    void setVotingValued(VotingOption& option, qint64 value);
    void setVotingSingleChoice(VotingOption& option);
    // False, changing nothing, when the type allows no further choice.
    bool setVotingMultiple(VotingOption& option, bool selected);
    // The check box of an option: a refused tick is told in an alert.
    void onMultipleChoiceChanged(const std::shared_ptr<VotingOption>& option, bool selected);
    // Opens the option's comment box with the text; false without such a box
    // or when the text does not fit.
    bool setOptionComment(VotingOption& option, const QString& text);
    // Opens the voting's comment box with the text; false without such a box
    // or when the text does not fit.
    bool setVotingComment(const QString& text);

    // The pop-up of the consensus scale for the option; its value becomes the vote.
    QCoro::Task<> goToVotePopupPage(std::shared_ptr<VotingOption> option);

    // Asks the user whether a ballot that is incomplete or lacks a required
    // comment goes out anyway.
    QCoro::Task<bool> askSendVotes();
    // Sends the ballot (after asking, see sendQuestion); true when the server
    // took it, which marks the voting as voted, stores the profile, keeps
    // the receipt and closes the ballot screen.
    QCoro::Task<bool> sendVotes();
    // The back button: a changed ballot may still be sent first. Always
    // lets the screen close.
    QCoro::Task<bool> onWillPop();

    void updateMe();
    void onClose();

    QCoro::Task<> _initDetailsRequest();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] bool _showInlineConsensus() const;
    QCoro::Task<> _getDetailsFromServer();
    // Replaces the options by those of the answer's "Voting-Data".
    void _fillDetailsTempList(const Value& body);
    Status _chooseMultiple(VotingOption& option, bool selected);
    void _loadReceipts();
    [[nodiscard]] ReceiptStore _receiptStore() const;

    const AppContext& context_;
};
