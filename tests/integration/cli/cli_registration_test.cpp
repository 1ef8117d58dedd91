// Manual registration on the server that requires it, then the collection of
// the participation codes that organisers deposited for the profile.
#include "core/objects/api_server.h"
#include "support/cli_runner.h"
#include "support/demo_server.h"
#include "support/scoped_env.h"

#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

const QString kPassword = QStringLiteral("geheim 123");

// Gives the account state of the first entry for the event, or a null string when the event is not
// listed. That equals none of the expected states, so a missing entry fails the comparison.
QString accountOf(const Value& collected, const std::string& event) {
    for (const Value& entry : collected) {
        if (entry.value("event", "") == event) {
            return QString::fromStdString(entry.value("account", ""));
        }
    }
    return QString();
}

}  // namespace

TEST(CliRegistration, RegisteredProfileCollectsItsDepositedCodes) {
    DemoServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    QTemporaryDir dataDir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TRELVO_SERVER_LIST"), server.serverListFile());
    environment.insert(QStringLiteral("TRELVO_CA_FILE"), server.caFile());
    // Each run is a new process on the same data folder, so the profile, the server and the
    // registration carry over from one call to the next only through what is stored there.
    const auto cli = [&](const QStringList& arguments) {
        CliRun run = runCli(dataDir.path(), arguments, kPassword + u'\n', environment);
        return run;
    };
    const QString alpha = QStringLiteral("alpha");

    ASSERT_EQ(
        cli({QStringLiteral("profile"), QStringLiteral("create"), QStringLiteral("Anna")}).exitCode,
        0);
    ASSERT_EQ(cli({QStringLiteral("connect"), alpha}).exitCode, 0);
    // Connecting alone is not enough: before registration the collection has to fail with 1.
    const CliRun unregistered = cli({QStringLiteral("collect"), alpha});
    EXPECT_EQ(unregistered.exitCode, 1) << unregistered.out.toStdString();

    // The participant id and verification code as the service shows them.
    const ScopedEnv trustDemoCa("TRELVO_CA_FILE", server.caFile().toUtf8());
    // The test process contacts the server itself here, which is why it needs the CA variable in
    // its own environment besides the one handed to the children. The login below uses the key
    // manager of this object, so the details are requested first.
    auto details = std::make_shared<ApiServer>(server.serverUrl(alpha));
    ASSERT_TRUE(QCoro::waitFor(details->requestServerDetails(nullptr)).isOk(QStringLiteral("t")));
    const DemoServer::VerifiedLogin login =
        server.logInAtVerificationService(details->keyManager, QStringLiteral("anna"));
    ASSERT_FALSE(login.credential.isEmpty());

    // The wrong code is tried first on purpose: a refused attempt must not use up the participant
    // id, because the next run registers with the same one.
    const CliRun wrongCode =
        cli({QStringLiteral("register"), alpha, QStringLiteral("--participant-id"),
             login.participantId, QStringLiteral("--code"), QStringLiteral("00000000")});
    EXPECT_EQ(wrongCode.exitCode, 1) << wrongCode.out.toStdString();
    const CliRun registered =
        cli({QStringLiteral("register"), alpha, QStringLiteral("--participant-id"),
             login.participantId, QStringLiteral("--code"), login.credential});
    ASSERT_EQ(registered.exitCode, 0)
        << registered.out.toStdString() << registered.err.toStdString();

    const CliRun collected = cli({QStringLiteral("--json"), QStringLiteral("collect"), alpha});
    ASSERT_EQ(collected.exitCode, 0) << collected.out.toStdString() << collected.err.toStdString();
    EXPECT_EQ(accountOf(collected.json(), "verein/sommerfest"), QStringLiteral("valid"))
        << collected.out.toStdString();
    // A code that cannot be decrypted is reported as an entry of its own and does not make the
    // whole collection fail.
    EXPECT_EQ(accountOf(collected.json(), "verein/klausur"), QStringLiteral("undecryptable"))
        << collected.out.toStdString();

    // Nothing new the second time: the redeemed code has its account, the
    // undecryptable one its marker.
    const CliRun again = cli({QStringLiteral("--json"), QStringLiteral("collect"), alpha});
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.json().empty()) << again.out.toStdString();
}
