// Receipts of accepted ballots: their stored and exported texts read back
// byte for byte, and verification fails for every kind of tampering.
#include "core/objects/ballot_receipt.h"
#include "core/protocol/http_controller.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds ballot receipts with freshly made keys, alters one thing at a time and checks the verdict
// of verify(). The server's keys sign the answer and the voter's keys sign the ballot; the fixture
// holds both, and receipt() joins the two texts with the ids they should name. The verdict keeps
// three questions apart: whether the answer's signature holds, what the answer names, and whether
// a kept ballot is intact. Most tests also send the receipt through its export text, which must
// not change the outcome.
const QString kEvent = QStringLiteral("verein/mv2025");
const QString kVoting = QStringLiteral("satzung");

// Every object makes its own key pairs, so a second `Keys` stands for a foreign signer. The joined
// text has the Ed key first and the X key after it.
struct Keys {
    KeyPairEd ed = *MyEcCrypt::createKeyPairEd();
    KeyPairX x = *MyEcCrypt::createKeyPairX();
    [[nodiscard]] QString concat() const {
        return MyEcCrypt::concatPublicKeys(ed.publicKey(), x.publicKey());
    }
};

QString signedText(const QString& text, const Keys& keys) {
    return *HttpController::_addSignatureToMessage(text, keys.ed);
}

// The server's answer as it arrives: signed, with CRLF line breaks; `fields`
// are the lines after its "Message-Type".
QString signedAnswer(const Keys& server, const QString& fields) {
    // The text is signed with plain line feeds; the CRLF breaks and the one at the end come in
    // afterwards. Verification therefore has to accept a text whose line breaks differ from those
    // that were signed. `fields` must begin with a line feed of its own, which lets an empty value
    // give an answer with the message type alone.
    return signedText(QStringLiteral("Message-Type: ballot-receipt") + fields, server)
               .replace(u'\n', QStringLiteral("\r\n")) +
           QStringLiteral("\r\n");
}

// An answer that names the event and the voting.
QString answer(const Keys& server, const QString& votingId = kVoting,
               const QString& extraLine = {}) {
    return signedAnswer(server, QStringLiteral("\nEvent-Id: ") + kEvent +
                                    QStringLiteral("\nVoting-Id: ") + votingId +
                                    QStringLiteral("\nReplaced: false") + extraLine);
}

// The voter's public key stands in the ballot itself. The receipt has no field set for it, so the
// ballot's signature can be checked from this text alone.
QString ballotText(const QString& votingId, const Keys& voter) {
    return signedText(QStringLiteral("Message-Type: ballot\nEvent-Id: ") + kEvent +
                          QStringLiteral("\nVoting-Id: ") + votingId +
                          QStringLiteral("\nVotes:\n- id: '1'\n  vote: 1\nPublic-Key: ") +
                          voter.concat(),
                      voter);
}

class Receipts : public ::testing::Test {
protected:
    BallotReceipt receipt() const {
        BallotReceipt made;
        made.serverUrl = QStringLiteral("https://alpha.example:8443/api");
        made.serverKey = server.concat();
        made.eventId = kEvent;
        made.votingId = kVoting;
        made.votingTitle = QStringLiteral("Satzungsänderung «§ 4»");
        // The milliseconds are there to be lost: a text form that kept whole seconds would fail
        // the comparison of `acceptedAt`.
        made.acceptedAt =
            QDateTime::fromString(QStringLiteral("2026-12-16T17:04:05.123Z"), Qt::ISODateWithMs);
        made.ballot = ballotText(kVoting, voter);
        made.answer = answer(server);
        return made;
    }

    Keys server;
    Keys voter;
};

TEST_F(Receipts, StoredAndExportedTextsReadBackByteForByte) {
    const BallotReceipt original = receipt();
    ASSERT_TRUE(original.verify().valid());

    const QString stored = original.toStoredText();
    const Result<BallotReceipt> fromStore = BallotReceipt::fromText(stored);
    ASSERT_TRUE(fromStore) << fromStore.error().toStdString();
    EXPECT_EQ(fromStore->toStoredText(), stored);
    EXPECT_EQ(fromStore->answer, original.answer);
    EXPECT_TRUE(fromStore->answer.contains(QStringLiteral("\r\n")));
    EXPECT_EQ(fromStore->ballot, original.ballot);
    EXPECT_EQ(fromStore->votingTitle, original.votingTitle);
    EXPECT_EQ(fromStore->acceptedAt, original.acceptedAt);
    EXPECT_TRUE(fromStore->verify().valid());

    // The export holds the ballot's digest, neither its text nor its votes.
    const QString exported = original.toExportText();
    // Two searches are needed, since a ballot embedded as Base64 would not show the word `Votes`
    // in plain text.
    EXPECT_FALSE(exported.contains(QString::fromLatin1(original.ballot->toUtf8().toBase64())));
    EXPECT_FALSE(exported.contains(QStringLiteral("Votes")));
    EXPECT_TRUE(exported.contains(QStringLiteral("\"Ballot-SHA256\": \"") +
                                  original.ballotSha256() + u'"'));
    const Result<BallotReceipt> fromExport = BallotReceipt::fromText(exported);
    ASSERT_TRUE(fromExport) << fromExport.error().toStdString();
    EXPECT_FALSE(fromExport->ballot);
    // With no ballot to hash, the digest has to come from the export text.
    EXPECT_EQ(fromExport->ballotSha256(), original.ballotSha256());
    EXPECT_EQ(fromExport->toExportText(), exported);
    EXPECT_EQ(fromExport->answer, original.answer);
    EXPECT_TRUE(fromExport->verify().valid());
}

TEST_F(Receipts, UnreadableTextsAreRefused) {
    // A stored text holds both the ballot and its digest, and reading must refuse a pair that does
    // not match. The replacement works on a second receipt() call, so it relies on the same keys
    // and fields giving the same signature and thus the same digest.
    QString wrongDigest = receipt().toStoredText();
    wrongDigest.replace(receipt().ballotSha256(), QString(64, u'0'));
    for (const QString& text :
         {QStringLiteral("garbage"), QStringLiteral("{}"),
          QStringLiteral("{\"Format\": \"other\", \"Version\": 1}"), wrongDigest}) {
        EXPECT_FALSE(BallotReceipt::fromText(text)) << text.toStdString();
    }
}

TEST_F(Receipts, TamperingBreaksTheSignature) {
    // The signature is the quoted Base64 text on the answer's first line.
    const auto signatureEnd = [](const QString& text) {
        return text.indexOf(QStringLiteral("'\r\n"));
    };
    const Keys other;
    const struct {
        const char* name;
        std::function<void(BallotReceipt&)> change;
    } cases[] = {
        {"one character of the answer",
         [](BallotReceipt& r) {
             r.answer.replace(QStringLiteral("false"), QStringLiteral("talse"));
         }},
        {"one character of the signature",
         [&](BallotReceipt& r) {
             // A 64-byte signature takes 88 Base64 characters, 86 digits and `==`. Ten before the
             // closing quote is a digit well inside, where all six bits count. The choice between
             // `A` and `z` guarantees a real change whatever stood there.
             const qsizetype at = signatureEnd(r.answer) - 10;
             r.answer[at] = r.answer[at] == u'A' ? u'z' : u'A';
         }},
        // The last Base64 digit of a 64-byte value carries 2 bits; its 4 unused
        // bits must not be another spelling of the same signature.
        {"the unused bits of the signature's last digit",
         [&](BallotReceipt& r) {
             // Three before the quote is the last digit, just ahead of `==`. Its unused bits are
             // the low four, so flipping the lowest turns `A` (0) into `B` (1) or `g` (32) into
             // `h` (33). A lenient decoder would still get the same 64 bytes.
             const qsizetype at = signatureEnd(r.answer) - 3;
             const QByteArray alphabet = QByteArrayLiteral(
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
             const auto digit = alphabet.indexOf(char(r.answer[at].unicode()));
             r.answer[at] = QLatin1Char(alphabet[digit ^ 1]);
         }},
        {"the signature's padding left out",
         [&](BallotReceipt& r) { r.answer.remove(signatureEnd(r.answer) - 2, 2); }},
        {"another server key", [&](BallotReceipt& r) { r.serverKey = other.concat(); }},
        {"no server key", [](BallotReceipt& r) { r.serverKey.clear(); }},
        {"an answer signed by another key", [&](BallotReceipt& r) { r.answer = answer(other); }},
        {"a bare answer signed by another key",
         [&](BallotReceipt& r) { r.answer = signedAnswer(other, {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BallotReceipt tampered = receipt();
        c.change(tampered);
        // The signature is checked apart from valid(), which could also be false because of a
        // contradiction.
        EXPECT_FALSE(tampered.verify().signatureValid);
        EXPECT_FALSE(tampered.verify().valid());
        // Exported and read back, it fails all the same.
        const Result<BallotReceipt> exported = BallotReceipt::fromText(tampered.toExportText());
        // Reading must succeed here: fromText() refuses malformed texts, while a bad signature is
        // left for verify() to report.
        ASSERT_TRUE(exported) << exported.error().toStdString();
        EXPECT_FALSE(exported->verify().signatureValid);
        EXPECT_FALSE(exported->verify().valid());
    }
}

// A validly signed answer need not name anything of the ballot; only a name
// that differs contradicts the receipt.
TEST_F(Receipts, VerdictSaysWhatTheAnswerNames) {
    using Naming = ReceiptVerdict::Naming;
    const QString digest = receipt().ballotSha256();
    const QString otherDigest = QStringLiteral("\nBallot-SHA256: ") + QString(64, u'0');
    // The answer counts as naming the ballot when it gives both event and voting. The event alone
    // or the digest alone yields `namesNothing`, which is still valid, but a single value that
    // differs is enough for `contradicts`. In the last two cases the answer stays as it was and
    // the receipt's own id is changed.
    const struct {
        const char* name;
        std::function<void(BallotReceipt&)> change;
        Naming naming;
        bool valid;
    } cases[] = {
        {"event and voting", [](BallotReceipt&) {}, Naming::names, true},
        {"event, voting and the ballot's digest in capitals",
         [&](BallotReceipt& r) {
             // The digest is hexadecimal, so its capitals must compare equal to the small letters.
             r.answer =
                 answer(server, kVoting, QStringLiteral("\nBallot-SHA256: ") + digest.toUpper());
         },
         Naming::names, true},
        {"Message-Type alone", [&](BallotReceipt& r) { r.answer = signedAnswer(server, {}); },
         Naming::namesNothing, true},
        {"the event alone",
         [&](BallotReceipt& r) {
             r.answer = signedAnswer(server, QStringLiteral("\nEvent-Id: ") + kEvent);
         },
         Naming::namesNothing, true},
        {"the ballot's digest alone",
         [&](BallotReceipt& r) {
             r.answer = signedAnswer(server, QStringLiteral("\nBallot-SHA256: ") + digest);
         },
         Naming::namesNothing, true},
        {"another voting",
         [&](BallotReceipt& r) { r.answer = answer(server, QStringLiteral("vorstand")); },
         Naming::contradicts, false},
        {"another event alone",
         [&](BallotReceipt& r) {
             r.answer = signedAnswer(server, QStringLiteral("\nEvent-Id: verein/x"));
         },
         Naming::contradicts, false},
        {"another ballot's digest",
         [&](BallotReceipt& r) { r.answer = answer(server, kVoting, otherDigest); },
         Naming::contradicts, false},
        {"another ballot's digest alone",
         [&](BallotReceipt& r) { r.answer = signedAnswer(server, otherDigest); },
         Naming::contradicts, false},
        {"a receipt filed under another voting",
         [](BallotReceipt& r) { r.votingId = QStringLiteral("vorstand"); }, Naming::contradicts,
         false},
        {"a receipt filed under another event",
         [](BallotReceipt& r) { r.eventId = QStringLiteral("verein/x"); }, Naming::contradicts,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BallotReceipt changed = receipt();
        c.change(changed);
        const Result<BallotReceipt> exported = BallotReceipt::fromText(changed.toExportText());
        ASSERT_TRUE(exported) << exported.error().toStdString();
        // The changed receipt still has its ballot and the exported one does not. Both must give
        // the same verdict, so the naming cannot depend on the ballot being there.
        for (const BallotReceipt& each : {changed, *exported}) {
            const ReceiptVerdict verdict = each.verify();
            EXPECT_TRUE(verdict.signatureValid);
            EXPECT_EQ(verdict.naming, c.naming);
            EXPECT_EQ(verdict.valid(), c.valid);
        }
    }
}

// An export holds no ballot, so the kept ballot is checked in the stored receipt only.
TEST_F(Receipts, KeptBallotIsStillTheSignedOneForThisVoting) {
    BallotReceipt intact = receipt();
    ASSERT_TRUE(intact.verify().ballot);
    EXPECT_TRUE(intact.verify().ballot->signatureValid);
    EXPECT_FALSE(intact.verify().ballot->contradicts);
    EXPECT_FALSE(BallotReceipt::fromText(intact.toExportText())->verify().ballot);

    BallotReceipt changedVote = receipt();
    // One digit of the vote changes while the server's answer stays untouched. The answer's
    // signature therefore still holds and nothing contradicts; the receipt fails through the
    // ballot's own signature.
    changedVote.ballot->replace(QStringLiteral("vote: 1"), QStringLiteral("vote: 0"));
    const ReceiptVerdict broken = changedVote.verify();
    EXPECT_TRUE(broken.signatureValid);
    EXPECT_FALSE(broken.ballot->signatureValid);
    EXPECT_FALSE(broken.contradicts());
    EXPECT_FALSE(broken.valid());

    // Signed by the voter, but for another voting than the receipt's.
    BallotReceipt otherVoting = receipt();
    // The ballot's signature is good, so only its voting id gives it away. The answer still names
    // the right voting, and the contradiction is reported on the ballot and not in `naming`.
    otherVoting.ballot = ballotText(QStringLiteral("vorstand"), voter);
    const ReceiptVerdict contradicting = otherVoting.verify();
    EXPECT_TRUE(contradicting.ballot->signatureValid);
    EXPECT_TRUE(contradicting.ballot->contradicts);
    EXPECT_EQ(contradicting.naming, ReceiptVerdict::Naming::names);
    EXPECT_FALSE(contradicting.valid());
}

}  // namespace
