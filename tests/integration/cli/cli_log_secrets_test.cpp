// A whole session of trelvo-cli with verbose logging against the demo server,
// from creating a profile through registration, codes, a ballot, export and
// import: nothing it writes, on standard output or standard error, carries
// one of the session's secrets in any form it could take.

#include "core/objects/api_server.h"
#include "core/objects/lot_code_from_deposit.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/lot_code_request.h"
#include "support/cli_runner.h"
#include "support/demo_server.h"
#include "support/scoped_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <map>

namespace {

const QString kPassword = QStringLiteral("Kr4nich-Zug 77");
const QString kAlpha = QStringLiteral("alpha");
const QString kBeta = QStringLiteral("beta");
const QString kBudget = QStringLiteral("stadt/haushalt");
const QString kDepositEvent = QStringLiteral("verein/sommerfest");

// The secrets of the session, by what they are, each in every spelling that
// a log line could carry.
class Secrets {
public:
    void add(const QString& what, const QString& text) {
        if (!text.isEmpty()) {
            forms_.emplace(what, text);
        }
    }
    // A code as printed and as typed without its separators.
    void addCode(const QString& what, QString code) {
        add(what, code);
        add(what + QStringLiteral(" (typed)"), code.remove(u'-'));
    }
    // Key bytes as Base64 (padded or not, also URL-safe) and as hex digits.
    void addKey(const QString& what, const QByteArray& bytes) {
        ASSERT_EQ(bytes.size(), 32) << what.toStdString();
        const auto base64 = [&bytes](QByteArray::Base64Options options) {
            return QString::fromLatin1(bytes.toBase64(options | QByteArray::OmitTrailingEquals));
        };
        add(what + QStringLiteral(" (Base64)"), base64(QByteArray::Base64Encoding));
        add(what + QStringLiteral(" (Base64url)"), base64(QByteArray::Base64UrlEncoding));
        add(what + QStringLiteral(" (hex)"), QString::fromLatin1(bytes.toHex()));
        add(what + QStringLiteral(" (HEX)"), QString::fromLatin1(bytes.toHex()).toUpper());
    }

    // The secrets found in `log`, one line each.
    [[nodiscard]] QStringList foundIn(const QString& log) const {
        QStringList found;
        for (const auto& [what, text] : forms_) {
            if (log.contains(text, Qt::CaseSensitive)) {
                found.append(what);
            }
        }
        return found;
    }
    [[nodiscard]] std::size_t size() const { return forms_.size(); }

private:
    std::multimap<QString, QString> forms_;
};

// The profile's private keys as the exported file holds them, opened with the
// password: those of the profile itself and of every event account.
void addKeysOfExport(Secrets& secrets, const std::shared_ptr<Wallet>& wallet) {
    const auto addAccount = [&secrets](const QString& whose, const Account& account) {
        secrets.add(whose + QStringLiteral(" PRIVATE_KEY_X_ENC"),
                    account.privateKeyXEnc.value_or(QString()));
        secrets.add(whose + QStringLiteral(" PRIVATE_KEY_ED_ENC"),
                    account.privateKeyEdEnc.value_or(QString()));
        ASSERT_NE(account.keyPairX.privateKeyBytes(), nullptr) << whose.toStdString();
        ASSERT_NE(account.keyPairEd.privateKeyBytes(), nullptr) << whose.toStdString();
        secrets.addKey(whose + QStringLiteral(" X25519 key"),
                       account.keyPairX.privateKeyBytes()->toByteArray());
        secrets.addKey(whose + QStringLiteral(" Ed25519 seed"),
                       account.keyPairEd.privateKeyBytes()->toByteArray());
    };
    addAccount(QStringLiteral("profile"), *wallet->walletAccount);
    int accounts = 0;
    for (const auto& server : wallet->servers) {
        for (const auto& account : *server->accounts) {
            if (account->privateKeyXEnc) {
                addAccount(QStringLiteral("event account ") + account->eventId.value_or(QString()),
                           *account);
                ++accounts;
            }
        }
    }
    // The accounts of haushalt, zeltlager and the deposited sommerfest code.
    EXPECT_GE(accounts, 3);
}

// The code that the organiser deposited for the profile, decrypted as the
// client decrypts it: what `collect` redeemed.
QString depositedCode(const DemoServer& demo, const std::shared_ptr<Wallet>& wallet) {
    const ScopedEnv trustDemoCa("TRELVO_CA_FILE", demo.caFile().toUtf8());
    std::shared_ptr<ApiServer> alpha;
    for (const auto& server : wallet->servers) {
        if (server->url == demo.serverUrl(kAlpha)) {
            alpha = server;
        }
    }
    EXPECT_TRUE(alpha);
    if (!alpha) {
        return {};
    }
    const QString loc = QStringLiteral("test");
    const ServerResponse answer = QCoro::waitFor(HttpController().serverRequestSigned(
        wallet->walletAccount, lotCodeRequest(kDepositEvent), alpha, loc));
    EXPECT_TRUE(answer.bodyMap);
    if (!answer.bodyMap) {
        return {};
    }
    const Result<LotCodeFromDeposit> deposit =
        LotCodeFromDeposit::fromMap(*answer.bodyMap, VotingEvent(kDepositEvent), alpha, wallet);
    EXPECT_TRUE(deposit) << deposit.error().toStdString();
    return deposit ? deposit->lotCode.value_or(QString()) : QString();
}

}  // namespace

TEST(CliLogSecrets, AVerboseSessionLogsNoSecret) {
    DemoServer demo;
    ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
    QTemporaryDir dataDir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TRELVO_SERVER_LIST"), demo.serverListFile());
    environment.insert(QStringLiteral("TRELVO_CA_FILE"), demo.caFile());
    Secrets secrets;
    secrets.add(QStringLiteral("password"), kPassword);

    // Everything the program wrote in the session (the command lines, which
    // carry codes and the credential, are not part of it).
    QString log;
    const auto cli = [&](const QStringList& arguments, int expectedExit = 0) {
        QStringList verbose = arguments;
        verbose.prepend(QStringLiteral("-v"));
        const CliRun run = runCli(dataDir.path(), verbose, kPassword + u'\n', environment);
        EXPECT_EQ(run.exitCode, expectedExit) << arguments.join(u' ').toStdString() << "\n"
                                              << run.out.toStdString() << run.err.toStdString();
        log += run.out + u'\n' + run.err + u'\n';
        return run;
    };

    cli({QStringLiteral("profile"), QStringLiteral("create"), QStringLiteral("Anna")});
    cli({QStringLiteral("connect"), kAlpha});

    // Registration with the participant id and code from the verification service.
    {
        const ScopedEnv trustDemoCa("TRELVO_CA_FILE", demo.caFile().toUtf8());
        auto details = std::make_shared<ApiServer>(demo.serverUrl(kAlpha));
        ASSERT_TRUE(
            QCoro::waitFor(details->requestServerDetails(nullptr)).isOk(QStringLiteral("t")));
        const DemoServer::VerifiedLogin login =
            demo.logInAtVerificationService(details->keyManager, QStringLiteral("anna"));
        ASSERT_FALSE(login.credential.isEmpty());
        secrets.add(QStringLiteral("credential"), login.credential);
        cli({QStringLiteral("register"), kAlpha, QStringLiteral("--participant-id"),
             login.participantId, QStringLiteral("--code"), login.credential});
        // Once more: the service no longer takes the credential.
        cli({QStringLiteral("register"), kAlpha, QStringLiteral("--participant-id"),
             login.participantId, QStringLiteral("--code"), login.credential},
            1);
    }
    cli({QStringLiteral("collect"), kAlpha});

    const QStringList budgetCodes = demo.newLotCodes(kBeta, kBudget);
    const QStringList campCodes = demo.newLotCodes(kAlpha, QStringLiteral("jugend/zeltlager"));
    ASSERT_FALSE(budgetCodes.isEmpty());
    ASSERT_FALSE(campCodes.isEmpty());
    secrets.addCode(QStringLiteral("lot code haushalt"), budgetCodes.first());
    secrets.addCode(QStringLiteral("lot code zeltlager"), campCodes.first());
    cli({QStringLiteral("connect"), kBeta});
    cli({QStringLiteral("signin"), kBeta, kBudget, budgetCodes.first()});
    cli({QStringLiteral("redeem"), campCodes.first() + QStringLiteral("@zeltlager.alpha")});
    cli({QStringLiteral("my-events")});
    cli({QStringLiteral("vote"), kBeta, kBudget, QStringLiteral("radweg"),
         QStringLiteral("1=yes")});

    const QString exported = dataDir.filePath(QStringLiteral("export.txt"));
    cli({QStringLiteral("profile"), QStringLiteral("export"), QStringLiteral("--out"), exported});
    cli({QStringLiteral("profile"), QStringLiteral("delete"), QStringLiteral("--yes")});
    // A damaged copy of the exported profile: the reader fails on its text,
    // which holds the encrypted keys.
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray exportedText = file.readAll();
    const QString damaged = dataDir.filePath(QStringLiteral("damaged.txt"));
    QFile damagedFile(damaged);
    ASSERT_TRUE(damagedFile.open(QIODevice::WriteOnly));
    damagedFile.write(exportedText + "\n\"");
    damagedFile.close();
    cli({QStringLiteral("profile"), QStringLiteral("import"), damaged}, 1);
    cli({QStringLiteral("profile"), QStringLiteral("import"), exported});
    cli({QStringLiteral("my-events")});

    const std::shared_ptr<Wallet> wallet = Wallet::fromYaml(QString::fromUtf8(exportedText));
    ASSERT_TRUE(wallet);
    ASSERT_TRUE(wallet->decryptAccounts(pwdBytesFromText(kPassword)));
    addKeysOfExport(secrets, wallet);
    const QString deposited = depositedCode(demo, wallet);
    ASSERT_FALSE(deposited.isEmpty());
    secrets.addCode(QStringLiteral("deposited code"), deposited);

    // The log is there at all: the session was verbose.
    EXPECT_TRUE(log.contains(QStringLiteral("_sendToServer"))) << log.toStdString();
    const QStringList found = secrets.foundIn(log);
    EXPECT_TRUE(found.isEmpty()) << "of " << secrets.size() << " secret forms, in the log: "
                                 << found.join(QStringLiteral(", ")).toStdString();
}
