// The accepted ballot on the screens, against the real demo server: the
// accepted line in the voting list, the receipt card on the ballot screen
// (with the replaced line after a new ballot), and the receipt dialog with
// its verdict, closed by Escape and by its button.

#include "support/gui/qtest_in_gtest.h"

#include "support/gui/demo_screens_fixture.h"

#include "controllers/page_requests.h"
#include "controllers/voting/voting_controller.h"
#include "controllers/voting/voting_list_controller.h"
#include "core/crypt/my_ec_crypt.h"
#include "core/objects/receipt_store.h"
#include "core/protocol/http_controller.h"
#include "core/services/main_controller.h"
#include "support/gui/screenshot.h"
#include "ui/voting/receipt_dialog.h"
#include "ui/voting/voting_list_page.h"
#include "ui/voting/voting_page.h"
#include "ui/voting/voting_row.h"
#include "ui/widgets/button_submit.h"
#include "ui/widgets/scroll_body.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace {

const QString kBeta = QStringLiteral("beta");
const QString kBudget = QStringLiteral("stadt/haushalt");
// Upper limit in milliseconds, 20 seconds, for each wait on the server or the screen. A wait ends
// as soon as its condition holds, so the full time passes only on failure.
constexpr int kWait = 20000;

// Holds one account with credentials for one event, fetched from the demo server. The tests then
// walk from the list to a ballot and back through the helpers below, which depend on the stack
// being root, list, ballot from bottom to top.
class ReceiptScreens : public DemoScreensTest {
protected:
    ReceiptScreens() : DemoScreensTest(QStringLiteral("Anna"), QStringLiteral("Quittung-2026!")) {}

    void SetUp() override {
        // A fatal failure in the base set-up only returns from that function. The wrapper stops
        // this one as well, before it uses a server that may not be there.
        ASSERT_NO_FATAL_FAILURE(DemoScreensTest::SetUp());
        // An empty page as the root puts the list at depth 2 and a ballot at depth 3. vote()
        // recognises a closed ballot by that depth of 2.
        nav.setRoot(new Page);
        beta = server(kBeta);
        budget = listedEvent(beta, QStringLiteral("stadt"), kBudget);
        ASSERT_TRUE(budget);
        // value(0) gives an empty string, not an access out of range, when no code comes back.
        const QString code = demo.newLotCodes(kBeta, kBudget).value(0);
        account = QCoro::waitFor(wallet->requestCredentialsFromLot(budget, code, beta)).account;
        ASSERT_TRUE(account);
    }

    // Lets timers and repaints run, then destroys objects waiting for deferred deletion, which
    // processEvents() alone can leave alive. Otherwise findChild() could still return a row or
    // dialog that has already been replaced.
    static void settle() {
        QTest::qWait(30);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    VotingListPage* openList() {
        (void)nav.push(std::make_shared<VotingListPageRequest>(account, beta, budget));
        auto* page = qobject_cast<VotingListPage*>(nav.top());
        EXPECT_NE(page, nullptr);
        // The function returns a value, so it cannot use a fatal assertion. It records the
        // failure, skips the wait and hands null to the caller, which asserts on it.
        if (page != nullptr) {
            EXPECT_TRUE(QTest::qWaitFor(
                [page] {
                    // Both conditions are needed: the list has been loaded, and no request is
                    // still running that could change the rows afterwards.
                    return page->controller()->listLoaded &&
                           !page->controller()->serverResponse.busy;
                },
                kWait));
            settle();
        }
        return page;
    }

    // Searched for again on each call and not kept, as the list may build new rows after a vote.
    // Null when the voting is not listed.
    QWidget* laneRow(VotingListPage* list) const {
        return list->findChild<QWidget*>(QStringLiteral("voting:radweg"));
    }

    // The line the row draws under its title.
    static QString acceptedLineOf(QWidget* row) {
        // The row paints this text itself, so it is read from the row's look and not from a label.
        // A null or different widget gives the same empty string as a row without an accepted
        // ballot.
        auto* drawn = qobject_cast<VotingRow*>(row);
        return drawn ? drawn->look().accepted : QString();
    }

    // Taps the cycle lane's row in the list and waits for its ballot.
    VotingPage* openBallot(VotingListPage* list) {
        QWidget* row = laneRow(list);
        EXPECT_NE(row, nullptr);
        if (row == nullptr) {
            return nullptr;
        }
        // The click goes to a point inside the row, so the row has to be scrolled into view first.
        list->body()->ensureWidgetVisible(row);
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
        EXPECT_TRUE(QTest::qWaitFor([&] { return qobject_cast<VotingPage*>(nav.top()); }, kWait));
        settle();
        // Cast again after the wait, so that a timeout, with the list still on top, gives null.
        return qobject_cast<VotingPage*>(nav.top());
    }

    // Votes on the open ballot, sends it and waits until it closed.
    void vote(VotingPage* page, qint64 value) {
        VotingController* c = page->controller();
        // Sets the value on the first option only, through the controller, so the voting must
        // already have its options. The screen then gets time to follow before the send button is
        // clicked.
        c->setVotingValued(*c->voting->options.front(), value);
        settle();
        page->body()->ensureWidgetVisible(page->sendButton());
        QTest::mouseClick(page->sendButton(), Qt::LeftButton);
        // The ballot closes itself once it has been sent, which brings the depth from 3 to 2. The
        // page passed in must not be used after this, and callers open the ballot again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return nav.depth() == 2; }, kWait));
        settle();
    }

    // The ballot's receipt dialog, opened with its button; null when none shows.
    static ReceiptDialog* openReceipt(VotingPage* ballot) {
        ballot->body()->ensureWidgetVisible(ballot->receiptButton());
        QTest::mouseClick(ballot->receiptButton(), Qt::LeftButton);
        ReceiptDialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = ballot->findChild<ReceiptDialog*>();
                return dialog != nullptr && dialog->isVisible();
            },
            kWait);
        // On a timeout the dialog may have been found but not be visible, so the result depends on
        // the wait and not on the pointer.
        return shown ? dialog : nullptr;
    }

    std::shared_ptr<ApiServer> beta;
    std::shared_ptr<VotingEvent> budget;
    std::shared_ptr<Account> account;
};

// Votes twice on the same voting, first with 1 and then with 0, and follows the receipts through
// the list, the ballot's card and the dialog. Altered copies of the second receipt then show how
// each check is worded.
TEST_F(ReceiptScreens, AcceptedLinesCardAndDialog) {
    VotingListPage* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(acceptedLineOf(laneRow(list)), QString());

    VotingPage* ballot = openBallot(list);
    ASSERT_NE(ballot, nullptr);
    EXPECT_FALSE(ballot->receiptCard()->isVisible());
    ASSERT_NO_FATAL_FAILURE(vote(ballot, 1));
    const std::vector<BallotReceipt> first = ReceiptStore(MainController::to()->userBox).all();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(acceptedLineOf(laneRow(list)), ReceiptStore::acceptedLine(first[0].acceptedAt));
    // The comparison above uses the same function for both sides, so the wording itself is pinned
    // here.
    EXPECT_TRUE(
        acceptedLineOf(laneRow(list)).startsWith(QStringLiteral("Stimmzettel angenommen am ")));
    // The other voting in the list must stay unmarked: a receipt belongs to its own voting alone.
    EXPECT_EQ(acceptedLineOf(list->findChild<QWidget*>(QStringLiteral("voting:vorschlaege"))),
              QString());
    saveScreenshot(&nav, QStringLiteral("voting_list_accepted_ballot"));

    ballot = openBallot(list);
    ASSERT_NE(ballot, nullptr);
    EXPECT_TRUE(ballot->receiptCard()->isVisible());
    EXPECT_EQ(ballot->receiptLines()->text(), ReceiptStore::acceptedLine(first[0].acceptedAt));
    ASSERT_NO_FATAL_FAILURE(vote(ballot, 0));
    const std::vector<BallotReceipt> both = ReceiptStore(MainController::to()->userBox).all();
    // The first receipt is kept next to the second, in the order of voting, so both[0] is the
    // replaced ballot and both[1] the one that counts.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(acceptedLineOf(laneRow(list)), ReceiptStore::acceptedLine(both[1].acceptedAt));

    ballot = openBallot(list);
    ASSERT_NE(ballot, nullptr);
    // Two lines: the replaced ballot with its own time, then the accepted one with the later
    // receipt's time.
    EXPECT_EQ(ballot->receiptLines()->text(), ReceiptStore::replacedLine(both[0].acceptedAt) +
                                                  u'\n' +
                                                  ReceiptStore::acceptedLine(both[1].acceptedAt));
    EXPECT_TRUE(ballot->receiptLines()->text().startsWith(
        QStringLiteral("Ein neuer Stimmzettel ersetzt den am ")));
    saveScreenshot(&nav, QStringLiteral("voting_accepted_ballot"));

    // The receipt of the newest ballot, checked against the profile's server key.
    ASSERT_EQ(ballot->receiptButton()->text(), QStringLiteral("Quittung"));
    ReceiptDialog* dialog = openReceipt(ballot);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->verdict().valid());
    EXPECT_EQ(dialog->verdictLabel()->text(),
              QStringLiteral("Signatur des Servers gültig\nSignatur des Stimmzettels gültig\n"
                             "Die Antwort nennt diese Abstimmung"));
    // The answer has CRLF line ends, while a text edit returns plain line feeds, so the expected
    // text is converted before comparing.
    EXPECT_EQ(dialog->answerView()->toPlainText(),
              QString(both[1].answer).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("receiptSha256"))->text(),
              both[1].ballotSha256());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("receiptServer"))->text(), beta->url);
    QTest::qWait(50);
    saveScreenshot(dialog, QStringLiteral("voting_receipt_dialog"));
    // Becomes null if the dialog deletes itself on closing, so the wait can accept a deleted
    // dialog as well as a hidden one without touching a dead pointer.
    QPointer<ReceiptDialog> escaped = dialog;
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return escaped.isNull() || !escaped->isVisible(); }, kWait));

    // What each check found, in words.
    BallotReceipt changed = both[1];
    // One letter of the signed answer changes. The server's signature no longer fits and the
    // answer names another voting, while the ballot's own signature is untouched and stays valid.
    changed.answer.replace(QStringLiteral("radweg"), QStringLiteral("radwef"));
    BallotReceipt filedElsewhere = both[1];
    // Only the voting under which the receipt is filed changes. Both signatures still hold, but
    // the answer and the ballot each name "radweg", so two contradictions are reported and the
    // verdict is invalid.
    filedElsewhere.votingId = QStringLiteral("vorschlaege");
    // An acceptance that names nothing, signed by a key kept as the server's.
    BallotReceipt bare = both[1];
    const KeyPairEd ed = *MyEcCrypt::createKeyPairEd();
    // The receipt is checked against the key stored in it, so a freshly made pair can stand in for
    // the server. That key is two public keys joined, and the signing half has to match the pair
    // that signs the answer below.
    bare.serverKey =
        MyEcCrypt::concatPublicKeys(ed.publicKey(), MyEcCrypt::createKeyPairX()->publicKey());
    bare.answer =
        *HttpController::_addSignatureToMessage(QStringLiteral("Message-Type: ballot-receipt"), ed);
    // Holds references, so the three altered receipts have to outlive this table. The first case
    // shows that an answer naming no voting is still valid, unlike one that names a different
    // voting.
    const struct {
        const BallotReceipt& receipt;
        QString shown;
        bool valid;
    } verdicts[] = {
        {bare,
         QStringLiteral("Signatur des Servers gültig\nSignatur des Stimmzettels gültig\n"
                        "Die Antwort nennt die Abstimmung nicht"),
         true},
        {filedElsewhere,
         QStringLiteral("Signatur des Servers gültig\nSignatur des Stimmzettels gültig\n"
                        "Die Antwort widerspricht dieser Abstimmung\n"
                        "Der Stimmzettel widerspricht dieser Abstimmung"),
         false},
        {changed,
         QStringLiteral("Signatur des Servers ungültig\nSignatur des Stimmzettels gültig\n"
                        "Die Antwort widerspricht dieser Abstimmung"),
         false},
    };
    for (const auto& each : verdicts) {
        // Never shown: the verdict and its text are complete once the dialog has been constructed.
        ReceiptDialog shown(each.receipt);
        EXPECT_EQ(shown.verdictLabel()->text(), each.shown);
        EXPECT_EQ(shown.verdict().valid(), each.valid);
        EXPECT_EQ(shown.verdictLabel()->property("valid").toBool(), each.valid);
    }

    // The button closes the dialog.
    auto* invalid = new ReceiptDialog(changed, ballot);
    // The dialog deletes itself when closed, which is why it is created with new and watched
    // through a QPointer.
    invalid->setAttribute(Qt::WA_DeleteOnClose);
    invalid->open();
    EXPECT_EQ(invalid->closeButton()->text(), QStringLiteral("Schließen"));
    QPointer<ReceiptDialog> closing = invalid;
    QTest::mouseClick(invalid->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull() || !closing->isVisible(); }, kWait));
}

// A server written by others lists its votings without options and answers
// a ballot with its message type alone: the ballot screen fetches the
// options, and the accepted ballot shows its line and a valid receipt.
TEST_F(ReceiptScreens, StrictServerListsTheVotingWithoutOptions) {
    // Has to come before the list is opened, because the list is fetched from the server at that
    // moment.
    ASSERT_TRUE(demo.setAnswers(QStringLiteral("strict")));
    VotingListPage* list = openList();
    ASSERT_NE(list, nullptr);
    const auto& open = list->controller()->openList;
    const auto lane = std::find_if(open.begin(), open.end(), [](const auto& voting) {
        return voting->id == QStringLiteral("radweg");
    });
    ASSERT_NE(lane, open.end());
    EXPECT_TRUE((*lane)->options.empty());

    VotingPage* ballot = openBallot(list);
    ASSERT_NE(ballot, nullptr);
    // The list brought no options, so the ballot has to fetch them itself. vote() takes the first
    // option, which exists only once this wait has succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ballot->optionItems().empty(); }, kWait));
    ASSERT_NO_FATAL_FAILURE(vote(ballot, 1));
    const std::vector<BallotReceipt> receipts = ReceiptStore(MainController::to()->userBox).all();
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(acceptedLineOf(laneRow(list)), ReceiptStore::acceptedLine(receipts[0].acceptedAt));
    // Checks the stored receipt directly, apart from the dialog, which shows the same verdict
    // further down.
    EXPECT_TRUE(receipts[0].verify().valid());

    ballot = openBallot(list);
    ASSERT_NE(ballot, nullptr);
    // A single line: this is the first ballot, so there is no replaced one to mention.
    EXPECT_EQ(ballot->receiptLines()->text(), ReceiptStore::acceptedLine(receipts[0].acceptedAt));
    ReceiptDialog* dialog = openReceipt(ballot);
    ASSERT_NE(dialog, nullptr);
    // The strict answer is its message type alone: valid, naming nothing.
    EXPECT_TRUE(dialog->verdict().valid());
    EXPECT_EQ(dialog->verdictLabel()->text(),
              QStringLiteral("Signatur des Servers gültig\nSignatur des Stimmzettels gültig\n"
                             "Die Antwort nennt die Abstimmung nicht"));
    QTest::keyClick(dialog, Qt::Key_Escape);
}

}  // namespace
