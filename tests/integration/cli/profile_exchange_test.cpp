// A profile made on the command line unlocks through the desktop client's
// MainController, and one made by the desktop creation controller unlocks on
// the command line: both read and write the same data folder.
#include "controllers/wallet/create_wallet_controller.h"
#include "core/objects/wallet.h"
#include "core/services/controller_registry.h"
#include "core/services/main_controller.h"
#include "support/cli_runner.h"
#include "support/file_modes.h"
#include "support/scoped_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

// Both directions use this one text: the command line gets it as a line, the controllers as bytes
// from pwdBytesFromText. The tests use "falsch" as the wrong password beside it.
const QString kPassword = QStringLiteral("Sehr geheim 1");

// Ends the password with a line feed, so that the program gets one complete line. An empty
// password, as the list command is given below, becomes a bare line feed.
CliRun cli(const QString& dataDir, const QStringList& arguments, const QString& password) {
    return runCli(dataDir, arguments, password + u'\n');
}

// The desktop client's start-up on `dataDir`; dropping it releases the stores.
class DesktopStart {
public:
    // env_ is set up in the initialiser list, so the variable already names `dataDir` when the
    // body makes the controller and runs initController() to its end.
    explicit DesktopStart(const QString& dataDir) : env_("TRELVO_DATA_DIR", dataDir.toUtf8()) {
        controller = ControllerRegistry::instance().put(std::make_unique<MainController>(), true);
        QCoro::waitFor(controller->initController());
    }
    // The body runs before the members are destroyed, so the lock file goes and the registry is
    // emptied while TRELVO_DATA_DIR still points at this folder. The lock file must go first:
    // reset() ends the controller that deletes it.
    ~DesktopStart() {
        controller->lockFileDelete();
        ControllerRegistry::instance().reset();
    }
    DesktopStart(const DesktopStart&) = delete;
    DesktopStart& operator=(const DesktopStart&) = delete;

    // Owned by the registry, which took the unique_ptr; it must not be used once this object is
    // gone.
    MainController* controller = nullptr;

private:
    ScopedEnv env_;
};

}  // namespace

TEST(ProfileExchange, CommandLineProfileUnlocksInTheDesktopClient) {
    QTemporaryDir dataDir;
    ASSERT_EQ(cli(dataDir.path(),
                  {QStringLiteral("profile"), QStringLiteral("create"), QStringLiteral("Anna")},
                  kPassword)
                  .exitCode,
              0);

    // Started only after the command line has returned its exit code, so the two never work on the
    // folder at the same time.
    DesktopStart desktop(dataDir.path());
    ASSERT_FALSE(desktop.controller->storeOpenFailed);
    const std::vector<std::shared_ptr<Wallet>> wallets = desktop.controller->walletsInBox();
    ASSERT_EQ(wallets.size(), 1U);
    EXPECT_EQ(wallets.front()->walletAccount->name, QStringLiteral("Anna"));
    // The wrong password comes first on purpose: the right one must still unlock the same wallet
    // object after a failed try.
    EXPECT_FALSE(wallets.front()->decryptAccounts(pwdBytesFromText(QStringLiteral("falsch"))));
    ASSERT_TRUE(wallets.front()->decryptAccounts(pwdBytesFromText(kPassword)));
    EXPECT_TRUE(desktop.controller->onWalletDecrypted(wallets.front()));
}

TEST(ProfileExchange, DesktopProfileUnlocksOnTheCommandLine) {
    QTemporaryDir dataDir;
    {
        // The inner block ends the desktop client before the command line opens the same folder.
        // `creation` is declared after `desktop` and so is destroyed first, while the registry
        // whose context it was given is still filled.
        DesktopStart desktop(dataDir.path());
        CreateWalletController creation{ControllerRegistry::instance().context()};
        creation.initController();
        creation.nameText = QStringLiteral("Ben");
        creation.passwordText = pwdBytesFromText(kPassword);
        creation.repeatText = pwdBytesFromText(kPassword);
        ASSERT_TRUE(creation.allowEncrypt());
        QCoro::waitFor(creation.onClickEncryptKeys());
        ASSERT_TRUE(creation.created) << creation.fatalErrorDetail.toStdString();
    }

    const CliRun listed =
        cli(dataDir.path(), {QStringLiteral("profile"), QStringLiteral("list")}, QString());
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_TRUE(listed.out.contains(QStringLiteral("Ben"))) << listed.out.toStdString();

#if defined(Q_OS_UNIX)
    // Declared before the exports so that the programs started below run under it; the mode check
    // at the end depends on the umask.
    const UsualUmask umask;
#endif
    const QString exported = dataDir.filePath(QStringLiteral("export.txt"));
    // The refused export and the good one name the same path, so the first must leave nothing
    // behind that stops the second.
    EXPECT_EQ(cli(dataDir.path(),
                  {QStringLiteral("profile"), QStringLiteral("export"), QStringLiteral("--out"),
                   exported},
                  QStringLiteral("falsch"))
                  .exitCode,
              3);
    EXPECT_EQ(cli(dataDir.path(),
                  {QStringLiteral("profile"), QStringLiteral("export"), QStringLiteral("--out"),
                   exported},
                  kPassword)
                  .exitCode,
              0);
    EXPECT_TRUE(QFile::exists(exported));
#if defined(Q_OS_UNIX)
    // The export carries the encrypted keys: readable by its owner alone.
    EXPECT_EQ(fileMode(exported), 0600);
#endif
}
