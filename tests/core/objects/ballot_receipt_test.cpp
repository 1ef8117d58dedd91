// Receipts of accepted ballots: their stored and exported texts read back
// byte for byte, and verification fails for every kind of tampering.
#include "core/objects/ballot_receipt.h"
#include "core/protocol/http_controller.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kEvent = QStringLiteral("verein/mv2025");
const QString kVoting = QStringLiteral("satzung");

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

// The server's answer as it arrives: signed, with CRLF line breaks.
QString answer(const Keys& server, const QString& votingId = kVoting,
               const QString& extraLine = {}) {
    QString text = QStringLiteral("Message-Type: ballot-receipt\nEvent-Id: ") + kEvent +
                   QStringLiteral("\nVoting-Id: ") + votingId +
                   QStringLiteral("\nReplaced: false") + extraLine;
    return signedText(text, server).replace(u'\n', QStringLiteral("\r\n")) + QStringLiteral("\r\n");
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
        made.acceptedAt =
            QDateTime::fromString(QStringLiteral("2026-12-16T17:04:05.123Z"), Qt::ISODateWithMs);
        made.ballot = signedText(
            QStringLiteral("Message-Type: ballot\nEvent-Id: ") + kEvent +
                QStringLiteral("\nVoting-Id: ") + kVoting +
                QStringLiteral("\nVotes:\n- id: '1'\n  vote: 1\nPublic-Key: ") + voter.concat(),
            voter);
        made.answer = answer(server);
        return made;
    }

    Keys server;
    Keys voter;
};

TEST_F(Receipts, StoredAndExportedTextsReadBackByteForByte) {
    const BallotReceipt original = receipt();
    ASSERT_TRUE(original.verify());

    const QString stored = original.toStoredText();
    const Result<BallotReceipt> fromStore = BallotReceipt::fromText(stored);
    ASSERT_TRUE(fromStore) << fromStore.error().toStdString();
    EXPECT_EQ(fromStore->toStoredText(), stored);
    EXPECT_EQ(fromStore->answer, original.answer);
    EXPECT_TRUE(fromStore->answer.contains(QStringLiteral("\r\n")));
    EXPECT_EQ(fromStore->ballot, original.ballot);
    EXPECT_EQ(fromStore->votingTitle, original.votingTitle);
    EXPECT_EQ(fromStore->acceptedAt, original.acceptedAt);
    EXPECT_TRUE(fromStore->verify());

    // The export holds the ballot's digest, neither its text nor its votes.
    const QString exported = original.toExportText();
    EXPECT_FALSE(exported.contains(QString::fromLatin1(original.ballot->toUtf8().toBase64())));
    EXPECT_FALSE(exported.contains(QStringLiteral("Votes")));
    EXPECT_TRUE(exported.contains(QStringLiteral("\"Ballot-SHA256\": \"") +
                                  original.ballotSha256() + u'"'));
    const Result<BallotReceipt> fromExport = BallotReceipt::fromText(exported);
    ASSERT_TRUE(fromExport) << fromExport.error().toStdString();
    EXPECT_FALSE(fromExport->ballot);
    EXPECT_EQ(fromExport->ballotSha256(), original.ballotSha256());
    EXPECT_EQ(fromExport->toExportText(), exported);
    EXPECT_EQ(fromExport->answer, original.answer);
    EXPECT_TRUE(fromExport->verify());
}

TEST_F(Receipts, UnreadableTextsAreRefused) {
    QString wrongDigest = receipt().toStoredText();
    wrongDigest.replace(receipt().ballotSha256(), QString(64, u'0'));
    for (const QString& text :
         {QStringLiteral("garbage"), QStringLiteral("{}"),
          QStringLiteral("{\"Format\": \"other\", \"Version\": 1}"), wrongDigest}) {
        EXPECT_FALSE(BallotReceipt::fromText(text)) << text.toStdString();
    }
}

TEST_F(Receipts, TamperingFailsVerification) {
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
             const qsizetype at = signatureEnd(r.answer) - 10;
             r.answer[at] = r.answer[at] == u'A' ? u'z' : u'A';
         }},
        // The last Base64 digit of a 64-byte value carries 2 bits; its 4 unused
        // bits must not be another spelling of the same signature.
        {"the unused bits of the signature's last digit",
         [&](BallotReceipt& r) {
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
        {"an answer for another voting",
         [&](BallotReceipt& r) { r.answer = answer(server, QStringLiteral("vorstand")); }},
        {"another voting id", [](BallotReceipt& r) { r.votingId = QStringLiteral("vorstand"); }},
        {"another event id", [](BallotReceipt& r) { r.eventId = QStringLiteral("verein/x"); }},
        {"an answer naming another ballot",
         [&](BallotReceipt& r) {
             r.answer =
                 answer(server, kVoting, QStringLiteral("\nBallot-SHA256: ") + QString(64, u'0'));
         }},
    };
    // An export holds no ballot, so a changed ballot is caught in the stored receipt only.
    const struct {
        const char* name;
        std::function<void(BallotReceipt&)> change;
    } ballotCases[] = {
        {"one vote of the kept ballot",
         [](BallotReceipt& r) {
             r.ballot->replace(QStringLiteral("vote: 1"), QStringLiteral("vote: 0"));
         }},
        {"a kept ballot for another voting",
         [](BallotReceipt& r) {
             r.ballot->replace(QStringLiteral("Voting-Id: satzung"),
                               QStringLiteral("Voting-Id: vorstand"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BallotReceipt tampered = receipt();
        c.change(tampered);
        EXPECT_FALSE(tampered.verify());
        // Exported and read back, it fails all the same.
        const Result<BallotReceipt> exported = BallotReceipt::fromText(tampered.toExportText());
        ASSERT_TRUE(exported) << exported.error().toStdString();
        EXPECT_FALSE(exported->verify());
    }
    for (const auto& c : ballotCases) {
        SCOPED_TRACE(c.name);
        BallotReceipt tampered = receipt();
        c.change(tampered);
        EXPECT_FALSE(tampered.verify());
    }
    // An answer that names the right ballot digest verifies.
    BallotReceipt named = receipt();
    named.answer =
        answer(server, kVoting, QStringLiteral("\nBallot-SHA256: ") + named.ballotSha256());
    EXPECT_TRUE(named.verify());
}

}  // namespace
