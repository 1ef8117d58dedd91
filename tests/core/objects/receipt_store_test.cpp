// The accepted and replaced lines in local time, and the receipts a
// profile's store keeps per voting, in the order they were accepted.
#include "core/objects/receipt_store.h"
#include "core/crypt/my_ec_crypt.h"
#include "core/storage/user_box.h"
#include "support/print_qstring.h"
#include "support/scoped_env.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The trailing Z makes Qt read the text as UTC; without it the time would be taken as local and
// depend on the machine.
QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Only the voting and the time vary, so the same arguments give an equal receipt; a later check
// uses this to compare what was stored.
BallotReceipt receiptAt(const char* votingId, const QDateTime& time) {
    BallotReceipt receipt;
    receipt.serverUrl = QStringLiteral("https://alpha.example/api");
    receipt.eventId = QStringLiteral("verein/mv2025");
    receipt.votingId = QString::fromLatin1(votingId);
    receipt.acceptedAt = time;
    receipt.ballot = QStringLiteral("Signature: 'x'\nVoting-Id: ") + receipt.votingId;
    // Ends its lines with CR LF while the ballot uses LF alone. Storing must keep both exactly, so
    // the texts differ on purpose.
    receipt.answer = QStringLiteral("Signature: 'y'\r\nReplaced: false\r\n");
    return receipt;
}

TEST(ReceiptStore, LinesTellTheLocalTime) {
    // Fixes the zone for this test: one hour ahead of UTC in winter, two in summer. So 17:04 in
    // December and 16:04 in July both give 18:04.
    const ScopedEnv zone("TZ", "Europe/Berlin");
    const struct {
        // The first time shows that seconds are cut, not rounded, as 17:04:59.900 stays at minute
        // 04. The last crosses midnight and changes day, month and year.
        const char* when;
        const char* line;
    } cases[] = {
        {"2026-12-16T17:04:59.900Z", "Stimmzettel angenommen am 16.12.2026 um 18:04"},
        {"2026-07-01T16:04:00Z", "Stimmzettel angenommen am 01.07.2026 um 18:04"},
        {"2026-12-31T23:30:00Z", "Stimmzettel angenommen am 01.01.2027 um 00:30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReceiptStore::acceptedLine(utc(c.when)), QString::fromUtf8(c.line)) << c.when;
    }

    // The third receipt is the earliest in time, which shows that the position in the list counts
    // and not the date. The last entry is the valid ballot, the one before it the replaced one,
    // and the first is not mentioned.
    const std::vector<BallotReceipt> three = {
        receiptAt("satzung", utc("2026-12-16T09:00:00Z")),
        receiptAt("satzung", utc("2026-12-16T17:04:00Z")),
        receiptAt("satzung", utc("2026-07-02T08:15:00Z")),
    };
    EXPECT_EQ(ReceiptStore::lines({}), QStringList());
    EXPECT_EQ(ReceiptStore::lines({three[0]}),
              QStringList{QStringLiteral("Stimmzettel angenommen am 16.12.2026 um 10:00")});
    EXPECT_EQ(ReceiptStore::lines(three),
              (QStringList{QStringLiteral("Ein neuer Stimmzettel ersetzt den am 16.12.2026 um "
                                          "18:04 angenommenen."),
                           QStringLiteral("Stimmzettel angenommen am 02.07.2026 um 10:15")}));
}

TEST(ReceiptStore, KeepsReceiptsPerVotingInTheOrderAccepted) {
    QTemporaryDir dir;
    // A fixed seed gives the same keys, and so the same box, on every run.
    const KeyPairX profile = MyEcCrypt::createKeyPairXFromSeed(QByteArray(32, 'r')).value();
    auto box = std::make_shared<UserBox>();
    ASSERT_TRUE(
        box->initBox(profile.publicKey(), MyEcCrypt::hashSha256(profile.privateKey()), dir.path()));
    ASSERT_TRUE(box->setLastGroupIdByServer(QStringLiteral("https://alpha.example/api"),
                                            QStringLiteral("verein")));
    const ReceiptStore accepted(box);
    // More than nine, so that the running numbers must keep their order as keys.
    QDateTime time = utc("2026-12-16T17:00:00Z");
    // Even rounds go to "satzung" at minutes 00 to 10, odd ones to "vorstand". Sorted as plain
    // text, the numbers 10 and 11 would come before 2 and break the order.
    for (int round = 0; round < 11; ++round) {
        accepted.keep(receiptAt(round % 2 == 0 ? "satzung" : "vorstand", time));
        time = time.addSecs(60);
    }
    // A twelfth receipt at minute 11 breaks the alternation and brings "satzung" to seven. `time`
    // is not moved on afterwards, as the comparison below needs it.
    accepted.keep(receiptAt("satzung", time));

    // The minutes alone identify each receipt, since they were accepted a minute apart within one
    // hour.
    const auto times = [](const std::vector<BallotReceipt>& receipts) {
        QStringList shown;
        for (const BallotReceipt& receipt : receipts) {
            shown << receipt.acceptedAt.toString(QStringLiteral("mm"));
        }
        return shown.join(u' ');
    };
    EXPECT_EQ(accepted.all().size(), 12u);
    EXPECT_EQ(times(accepted.forVoting(QStringLiteral("https://alpha.example/api"),
                                       QStringLiteral("verein/mv2025"), QStringLiteral("satzung"))),
              QStringLiteral("00 02 04 06 08 10 11"));
    // Same event and voting on another server: the address is part of what tells receipts apart.
    EXPECT_TRUE(accepted
                    .forVoting(QStringLiteral("https://beta.example/api"),
                               QStringLiteral("verein/mv2025"), QStringLiteral("satzung"))
                    .empty());
    // The receipts come back exactly as kept.
    const BallotReceipt last = accepted.all().back();
    // The last of all() must be the last one kept, across both votings.
    EXPECT_EQ(last.toStoredText(), receiptAt("satzung", time).toStoredText());
    // Without a store nothing is found, and keeping fails quietly.
    const ReceiptStore none(nullptr);
    none.keep(last);
    EXPECT_TRUE(none.all().empty());
}

}  // namespace
