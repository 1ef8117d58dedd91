// Receipts with the real trelvo-cli against the demo server: the accepted
// line of a vote, the list, the export (private files without the ballot,
// its votes or any secret) and the offline check of an exported receipt.

#include "core/crypt/my_ec_crypt.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/value.h"
#include "support/cli_runner.h"
#include "support/demo_server.h"
#include "support/file_modes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const QString kPassword = QStringLiteral("geheim 123");
const QString kBeta = QStringLiteral("beta");
const QString kBudget = QStringLiteral("stadt/haushalt");

// GoogleTest builds a new fixture for each test, so a test starts with its own demo server, an
// empty data folder for the program and a second folder for exported and forged receipts.
class CliReceipts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.isRunning()) << server_.startError().toStdString();
        ASSERT_TRUE(dataDir_.isValid() && exportDir_.isValid());
    }

    // The child inherits the system environment and gets two variables on top, which point it at
    // the demo server's list and its CA file. The password goes in as one line on standard input,
    // so no argument list contains it.
    CliRun cli(QStringList arguments) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TRELVO_SERVER_LIST"), server_.serverListFile());
        environment.insert(QStringLiteral("TRELVO_CA_FILE"), server_.caFile());
        return runCli(dataDir_.path(), std::move(arguments), kPassword + u'\n', environment);
    }

    // A wrong exit status is recorded with EXPECT, not ASSERT, because a fatal assertion cannot
    // return a value. The caller therefore carries on with the failed run's output.
    CliRun cliOk(const QStringList& arguments) const {
        CliRun run = cli(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(u' ').toStdString() << "\n"
                                   << run.out.toStdString() << run.err.toStdString();
        return run;
    }

    // A file that cannot be opened gives a null string, which the caller cannot tell from an empty
    // file by its content.
    static QString readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The failed ASSERT ends only this helper, not the calling test. The file is closed when the
    // object goes out of scope, so the content is on disk before the next program run reads it.
    static void writeFile(const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    DemoServer server_;
    QTemporaryDir dataDir_;
    QTemporaryDir exportDir_;
};

TEST_F(CliReceipts, VoteListExportAndVerify) {
    cliOk({QStringLiteral("profile"), QStringLiteral("create"), QStringLiteral("Anna")});
    // value(0) turns an empty list into an empty string instead of an out-of-range access, and the
    // assertion below catches it.
    const QString code = server_.newLotCodes(kBeta, kBudget).value(0);
    ASSERT_FALSE(code.isEmpty());
    cliOk({QStringLiteral("signin"), kBeta, kBudget, code});

    const CliRun voted = cliOk({QStringLiteral("vote"), kBeta, kBudget, QStringLiteral("radweg"),
                                QStringLiteral("1=yes")});
    EXPECT_TRUE(voted.out.contains(QStringLiteral("\nStimmzettel angenommen am ")))
        << voted.out.toStdString();
    // The second ballot goes to the same voting with the opposite answer. It replaces the vote but
    // must leave a receipt of its own, which is why two are expected below.
    const CliRun revoted = cliOk({QStringLiteral("--json"), QStringLiteral("vote"), kBeta, kBudget,
                                  QStringLiteral("radweg"), QStringLiteral("1=no")});
    EXPECT_TRUE(revoted.json().contains("accepted_at"));

    const CliRun listed = cliOk({QStringLiteral("--json"), QStringLiteral("receipts")});
    const Value receipts = listed.json()["receipts"];
    ASSERT_EQ(receipts.size(), 2u) << listed.out.toStdString();
    for (const Value& receipt : receipts) {
        EXPECT_EQ(receipt["event"], kBudget.toStdString());
        EXPECT_EQ(receipt["voting"], "radweg");
        EXPECT_TRUE(receipt["valid"].get<bool>());
        EXPECT_EQ(receipt["naming"], "names");
        EXPECT_TRUE(receipt["ballot_signature_valid"].get<bool>());
    }
    const CliRun table = cliOk({QStringLiteral("receipts"), kBudget});
    // The leading space matters: "ungültig" contains "gültig" but not " gültig", so an invalid
    // receipt is not counted here.
    EXPECT_EQ(table.out.count(QStringLiteral(" gültig")), 2) << table.out.toStdString();
    EXPECT_EQ(table.out.count(QStringLiteral(" nennt diese Abstimmung")), 2);
    EXPECT_FALSE(table.out.contains(QStringLiteral("ungültig")));
    // An event without receipts is no failure: the run must still exit with 0 and say so in its
    // text.
    EXPECT_TRUE(cliOk({QStringLiteral("receipts"), QStringLiteral("verein/mv2025")})
                    .out.contains(QStringLiteral("Keine Quittungen")));

    // The folder does not exist yet, so the export has to create it.
    const QString folder = exportDir_.filePath(QStringLiteral("quittungen"));
    cliOk({QStringLiteral("receipts"), QStringLiteral("--export"), folder});
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2);
    // Compared for equality, so a missing key fails the test just as an additional one does, and
    // nothing new can slip into the export unnoticed.
    const std::set<std::string> expectedKeys = {
        "Format",    "Version",      "Server-Url",  "Server-Key",    "Event-Id",
        "Voting-Id", "Voting-Title", "Accepted-At", "Ballot-SHA256", "Answer"};
    std::set<std::string> exportedDigests;
    for (const QString& name : files) {
        const QString path = QDir(folder).filePath(name);
#if defined(Q_OS_UNIX)
        // 0600 lets the owner read and write and gives group and others nothing.
        EXPECT_EQ(fileMode(path), 0600) << name.toStdString();
#endif
        const QString text = readFile(path);
        const Value map = Value::parse(text.toStdString());
        std::set<std::string> keys;
        for (const auto& [key, value] : map.items()) {
            keys.insert(key);
        }
        EXPECT_EQ(keys, expectedKeys);
        exportedDigests.insert(map["Ballot-SHA256"].get<std::string>());
        // The answer is stored as Base64, so a search of the raw file cannot see inside it. It is
        // decoded here and checked for votes separately.
        const QString answer = QString::fromUtf8(
            QByteArray::fromBase64(QByteArray::fromStdString(map["Answer"].get<std::string>())));
        for (const QString& secret :
             {kPassword, code, QStringLiteral("Votes"), QStringLiteral("vote:")}) {
            EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
        }
        EXPECT_TRUE(answer.contains(QStringLiteral("Voting-Id: radweg")));
        EXPECT_FALSE(answer.contains(QStringLiteral("Votes")));
    }

    // Sets make the comparison independent of directory and list order. Two files for the same
    // ballot would leave a single digest and fail against two different ones in the list.
    EXPECT_EQ(exportedDigests,
              (std::set<std::string>{receipts[0]["ballot_sha256"], receipts[1]["ballot_sha256"]}));

    const QString exported = QDir(folder).filePath(files.first());
    // Another voting's receipt holding this answer, which names the cycle lane.
    Value elsewhere = Value::parse(readFile(exported).toStdString());
    // Only the outer field changes. The signed answer stays intact and still names radweg, so the
    // signature holds while the two contradict each other.
    elsewhere["Voting-Id"] = "vorschlaege";
    const QString contradicting = exportDir_.filePath(QStringLiteral("contradicting.receipt"));
    writeFile(contradicting, QByteArray::fromStdString(elsewhere.dump(2)));
    // A server may accept with a bare "Message-Type"; this one's key signed it.
    const KeyPairEd ed = *MyEcCrypt::createKeyPairEd();
    // The answer is signed with the Ed key alone; the X key is needed because Server-Key holds
    // both public keys joined together.
    const KeyPairX x = *MyEcCrypt::createKeyPairX();
    Value bare = Value::parse(readFile(exported).toStdString());
    // Key and answer have to be replaced together, since the new signature matches only the new
    // key.
    bare["Server-Key"] = MyEcCrypt::concatPublicKeys(ed.publicKey(), x.publicKey()).toStdString();
    bare["Answer"] =
        HttpController::_addSignatureToMessage(QStringLiteral("Message-Type: ballot-receipt"), ed)
            ->toUtf8()
            .toBase64()
            .toStdString();
    const QString namesNothing = exportDir_.filePath(QStringLiteral("bare.receipt"));
    writeFile(namesNothing, QByteArray::fromStdString(bare.dump(2)));
    // A valid signature is not enough for exit status 0: an answer that is silent about the voting
    // passes, one that contradicts it gives 1.
    const struct {
        QString file;
        int exitCode;
        QString signatureLine;
        QString namingLine;
    } verdicts[] = {
        {exported, 0, QStringLiteral("Signatur des Servers gültig"),
         QStringLiteral("Die Antwort nennt diese Abstimmung")},
        {namesNothing, 0, QStringLiteral("Signatur des Servers gültig"),
         QStringLiteral("Die Antwort nennt die Abstimmung nicht")},
        {contradicting, 1, QStringLiteral("Signatur des Servers gültig"),
         QStringLiteral("Die Antwort widerspricht dieser Abstimmung")},
    };
    for (const auto& each : verdicts) {
        const CliRun run = cli({QStringLiteral("receipt"), QStringLiteral("verify"), each.file});
        EXPECT_EQ(run.exitCode, each.exitCode) << each.file.toStdString() << run.err.toStdString();
        // Joining the lines with line breaks also checks that the naming verdict directly follows
        // the signature verdict.
        EXPECT_TRUE(run.out.contains(each.signatureLine + u'\n' + each.namingLine + u'\n'))
            << run.out.toStdString();
    }

    // One character of the signed answer changed.
    Value map = Value::parse(readFile(exported).toStdString());
    QByteArray answer =
        QByteArray::fromBase64(QByteArray::fromStdString(map["Answer"].get<std::string>()));
    // indexOf gives -1 when the text is absent, so the assertion keeps the write below from using
    // a bad index.
    const qsizetype at = answer.indexOf("radweg");
    ASSERT_GT(at, 0);
    // Swapping "r" for "R" keeps the length, and the result is encoded again, so the file stays
    // readable and only the signature can fail.
    answer[at] = 'R';
    map["Answer"] = answer.toBase64().toStdString();
    const QString tampered = exportDir_.filePath(QStringLiteral("tampered.receipt"));
    writeFile(tampered, QByteArray::fromStdString(map.dump(2)));
    const CliRun invalid = cli(
        {QStringLiteral("--json"), QStringLiteral("receipt"), QStringLiteral("verify"), tampered});
    EXPECT_EQ(invalid.exitCode, 1);
    // The default is true, so a missing field fails the check too.
    EXPECT_FALSE(invalid.json().value("valid", true));
    EXPECT_FALSE(invalid.json().value("signature_valid", true));

    const QString garbage = exportDir_.filePath(QStringLiteral("garbage.receipt"));
    writeFile(garbage, "Signature: 'x'\nnot a receipt\n");
    // Status 2 stands for a file that cannot be read as a receipt, whether its content is no JSON
    // or, as with "missing", it was never created. Status 1 is left to readable receipts that fail
    // the check.
    for (const QString& unreadable : {garbage, exportDir_.filePath(QStringLiteral("missing"))}) {
        EXPECT_EQ(cli({QStringLiteral("receipt"), QStringLiteral("verify"), unreadable}).exitCode,
                  2)
            << unreadable.toStdString();
    }
}

}  // namespace
