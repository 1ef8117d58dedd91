// Receipts of ballots the real demo server accepted: kept in the profile's
// own store as sent and received, valid after the store is opened again,
// replaced by a new ballot, and caught out by a single changed character.

#include "controllers/voting/voting_controller.h"
#include "core/objects/receipt_store.h"
#include "core/services/main_controller.h"
#include "core/storage/user_box.h"
#include "support/demo_profile.h"

namespace {

const QString kBudget = QStringLiteral("stadt/haushalt");
const QString kCycleLane = QStringLiteral("radweg");

class Receipts : public DemoProfile {
protected:
    // The steps build on each other: the code is redeemed for the listed event, and the account
    // from that redemption is the one the details request needs. A fatal failure here keeps the
    // test body from running, so the tests may use all four members without checking them again.
    void SetUp() override {
        DemoProfile::SetUp();
        beta = server(kBeta);
        event = listedEvent(beta, QStringLiteral("stadt"), kBudget);
        ASSERT_TRUE(event);
        const CredentialResponse redeemed = redeem(event, newCode(kBeta, kBudget), beta);
        ASSERT_TRUE(redeemed.account) << errorOf(redeemed.keyResponse);
        account = redeemed.account;
        ServerResponse details = QCoro::waitFor(event->sEventDetailsRequest(beta, account));
        ASSERT_TRUE(details.isOk(QStringLiteral("test"))) << errorOf(details);
        // Leaves voting null if no id matches; the assertion below turns that into a failure.
        for (const auto& each : event->votings) {
            if (each->id == kCycleLane) {
                voting = each;
            }
        }
        // The option list must hold something because vote() takes its front().
        ASSERT_TRUE(voting && !voting->options.empty());
    }

    // Votes on the cycle lane through the ballot screen's controller.
    std::vector<BallotReceipt> vote(qint64 value) {
        // Each call makes its own controller, so when a second call returns two receipts, the
        // older one cannot stem from that controller's own sending.
        VotingController controller{ControllerRegistry::instance().context()};
        QCoro::waitFor(controller.initController(beta, account, voting, event));
        controller.setVotingValued(*voting->options.front(), value);
        EXPECT_TRUE(QCoro::waitFor(controller.sendVotes())) << errorOf(controller.serverResponse);
        // The screen's lines must equal those built from the receipts. These checks do not stop
        // the helper, so callers test the size of the returned list before using it.
        EXPECT_EQ(controller.acceptedLines(), ReceiptStore::lines(controller.receipts));
        return controller.receipts;
    }

    std::shared_ptr<ApiServer> beta;
    std::shared_ptr<VotingEvent> event;
    std::shared_ptr<Account> account;
    std::shared_ptr<Voting> voting;
};

TEST_F(Receipts, KeptVerifiedAfterReopeningAndReplacedByANewBallot) {
    const std::vector<BallotReceipt> first = vote(1);
    ASSERT_EQ(first.size(), 1u);
    // Refers into the test's own vector, so it outlives the reopening of the store below.
    const BallotReceipt& receipt = first.front();
    EXPECT_TRUE(receipt.verify().valid());
    EXPECT_EQ(receipt.verify().naming, ReceiptVerdict::Naming::names);
    EXPECT_EQ(receipt.serverUrl, beta->url);
    EXPECT_EQ(receipt.serverKey, *beta->publicKeyConcatB64);
    EXPECT_EQ(receipt.votingTitle, voting->title);
    EXPECT_LE(qAbs(receipt.acceptedAt.secsTo(QDateTime::currentDateTimeUtc())), 60);
    ASSERT_TRUE(receipt.ballot);
    EXPECT_TRUE(receipt.ballot->startsWith(QStringLiteral("Signature: '")));
    EXPECT_TRUE(receipt.ballot->contains(QStringLiteral("Voting-Id: radweg")));

    // The store file read again by a store opened anew.
    home.controller->userBox.reset();
    ASSERT_TRUE(home.controller->_initUserBox());
    const std::vector<BallotReceipt> reopened = ReceiptStore(MainController::to()->userBox).all();
    ASSERT_EQ(reopened.size(), 1u);
    // Comparing the stored text covers everything that is written, not just single fields.
    EXPECT_EQ(reopened.front().toStoredText(), receipt.toStoredText());
    EXPECT_TRUE(reopened.front().verify().valid());

    // A different value than the first ballot's 1, so the two ballots differ and so must their
    // hashes.
    const std::vector<BallotReceipt> both = vote(0);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both.front().toStoredText(), receipt.toStoredText());
    EXPECT_TRUE(both.back().verify().valid());
    EXPECT_NE(both.back().ballotSha256(), receipt.ballotSha256());
    // Receipts are ordered oldest first: the first line reports the old ballot as replaced, the
    // last the new one as accepted, each with its own time.
    EXPECT_EQ(ReceiptStore::lines(both),
              (QStringList{ReceiptStore::replacedLine(receipt.acceptedAt),
                           ReceiptStore::acceptedLine(both.back().acceptedAt)}));

    // One character of the server's answer, anywhere after its signature line.
    BallotReceipt tampered = both.back();
    const qsizetype body = tampered.answer.indexOf(u'\n') + 1;
    // Tries body, body + 7, body + 14 and so on, passing over punctuation and white space.
    for (qsizetype at = body; at < tampered.answer.size(); at += 7) {
        const QChar kept = tampered.answer[at];
        if (!kept.isLetterOrNumber()) {
            continue;
        }
        // An x becomes y and anything else x, so the character really changes in each round.
        tampered.answer[at] = kept == u'x' ? u'y' : u'x';
        EXPECT_FALSE(tampered.verify().signatureValid) << "character " << at;
        // Put back so that the next round again has exactly one changed character.
        tampered.answer[at] = kept;
    }
    // With everything restored the receipt verifies again, so the failures above came from the
    // changes alone.
    EXPECT_TRUE(tampered.verify().valid());

    // The profile text knows nothing of receipts.
    EXPECT_FALSE(storedText().contains(QStringLiteral("eceipt"), Qt::CaseInsensitive));
}

}  // namespace
