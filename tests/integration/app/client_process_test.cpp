// The desktop client as a process of its own on a data folder that a main
// controller in the test has used or still holds: its start, its end by a
// signal, a link handed over by a second start, and its update check.

#include "support/client_process.h"
#include "core/services/main_controller.h"
#include "core/services/uni_link_listener.h"
#include "core/storage/app_box.h"
#include "core/storage/record_store.h"
#include "support/data_folder_test.h"
#include "support/demo_server.h"
#include "support/log_capture.h"
#include "support/print_qstring.h"
#include "support/test_paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

namespace {

const QString kClient = TestPaths::clientProgram();
const QString kFirstScreen = QStringLiteral("first screen: ");

class StartUp : public DataFolderTest {
protected:
    // Runs the desktop client on the test's data folder until it has shown
    // its first screen, then ends it; yields what it logged.
    QString runSecondInstance() {
        ClientProcess client(kClient, dataDir.path(), nullptr);
        EXPECT_TRUE(client.waitForLog(kFirstScreen)) << client.log.toStdString();
        client.process.kill();
        client.finish();
        return client.log;
    }
    // Hand-over files not yet taken up by a window.
    QStringList waitingLinks() const { return UniLinkListener::waitingFiles(dataDir.path()); }
};

TEST_F(StartUp, SettingsSurviveARestart) {
    {
        auto first = startController();
        first->setExtendedAppMode(true);
        // Dropping the controller drops the last handles of its stores,
        // which closes them and releases their locks.
    }
    QString log = runSecondInstance();
    EXPECT_TRUE(log.contains(QStringLiteral("extendedAppMode: true"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("slowMachine: false"))) << log.toStdString();
}

TEST_F(StartUp, SecondInstanceIsRefusedReadsNoSettingsAndWritesNoLockFile) {
    auto first = startController();
    ASSERT_FALSE(first->storeOpenFailed);
    QFile::remove(lockFile());

    const QString log = runSecondInstance();
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot open walletsBox in ") +
                             QDir::cleanPath(dataDir.path())))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("solange eine Instanz der App geöffnet ist")));
    EXPECT_FALSE(log.contains(QStringLiteral("cannot be opened")));
    EXPECT_TRUE(log.contains(QStringLiteral("first screen: IndexErrorPage")));
    EXPECT_FALSE(log.contains(QStringLiteral("initBox; boxName: appBox")));
    EXPECT_FALSE(QFile::exists(lockFile()));
    // It does not watch the hand-over file: the first instance does.
    EXPECT_FALSE(log.contains(QStringLiteral("uniLinkWatcherFilePath"))) << log.toStdString();
}

#if defined(Q_OS_UNIX)
// Log-out, Ctrl+C and a closed terminal end the client as closing its window
// does: a normal exit, no lock file, the stores closed whole.
TEST_F(StartUp, TerminationSignalsEndTheClientLikeClosingTheWindow) {
    const struct {
        int number;
        const char* name;
    } signalsToSend[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    {
        auto first = startController();
        first->setSlowMachine(true);
    }
    for (const auto& sent : signalsToSend) {
        SCOPED_TRACE(sent.name);
        ClientProcess client(kClient, dataDir.path(), nullptr);
        ASSERT_TRUE(client.waitForLog(kFirstScreen)) << client.log.toStdString();
        EXPECT_TRUE(client.waitForLog(QStringLiteral("didChangeAppLifecycleState: resumed")))
            << client.log.toStdString();
        ASSERT_TRUE(QFile::exists(lockFile()));
        ASSERT_EQ(::kill(static_cast<pid_t>(client.process.processId()), sent.number), 0);
        ASSERT_TRUE(client.finish());
        EXPECT_EQ(client.process.exitStatus(), QProcess::NormalExit) << client.log.toStdString();
        EXPECT_EQ(client.process.exitCode(), 0);
        EXPECT_TRUE(client.log.contains(QStringLiteral("ending on signal %1").arg(sent.number)));
        EXPECT_FALSE(QFile::exists(lockFile()));

        LogCapture reopening;
        auto again = startController();
        ASSERT_FALSE(again->storeOpenFailed) << again->storeFailureCause.toStdString();
        EXPECT_EQ(again->getSlowMachine(), true);
        EXPECT_FALSE(reopening.contains(QStringLiteral("Recovering")) ||
                     reopening.contains(QStringLiteral("Restoring")))
            << reopening.all().toStdString();
        again.reset();
        ControllerRegistry::instance().reset();
    }
}
#endif

class WithDemoServer : public StartUp {
protected:
    void SetUp() override {
        StartUp::SetUp();
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
    }
    DemoServer demo;
};

// A second start with a link hands it to the running client and ends at once;
// the running client takes it into its code field and empties the file.
TEST_F(WithDemoServer, LinkGoesToTheRunningClient) {
    ClientProcess first(kClient, dataDir.path(), &demo);
    ASSERT_TRUE(first.waitForLog(QStringLiteral("first screen: IndexPage")))
        << first.log.toStdString();

    QElapsedTimer clock;
    clock.start();
    ClientProcess launcher(kClient, dataDir.path(), &demo,
                           {QStringLiteral("trelvo://open?c=JMTR-K4W4-5M95%40mv2025.alpha")});
    ASSERT_TRUE(launcher.finish());
    std::cout << "the launcher ended after " << clock.elapsed() << " ms\n";
    EXPECT_EQ(launcher.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launcher.process.exitCode(), 0) << launcher.log.toStdString();
    EXPECT_TRUE(launcher.log.contains(QStringLiteral("the link went to the running instance")));
    EXPECT_FALSE(launcher.log.contains(kFirstScreen)) << launcher.log.toStdString();
    // The code itself never reaches a log.
    EXPECT_FALSE(launcher.log.contains(QStringLiteral("K4W4")));

    EXPECT_TRUE(
        first.waitForLog(QStringLiteral("onUniLink: {shortCode: [redacted, 27 characters]}")))
        << first.log.toStdString();
    EXPECT_TRUE(waitingLinks().isEmpty());
    EXPECT_FALSE(first.log.contains(QStringLiteral("K4W4")));
}

// With no client running, a start with a link takes the link up itself.
TEST_F(WithDemoServer, LinkStartsTheClientWhenNoneRuns) {
    ClientProcess client(kClient, dataDir.path(), &demo,
                         {QStringLiteral("JMTR-K4W4-5M95@mv2025.alpha")});
    ASSERT_TRUE(
        client.waitForLog(QStringLiteral("onUniLink: {shortCode: [redacted, 27 characters]}")))
        << client.log.toStdString();
    EXPECT_TRUE(client.log.contains(QStringLiteral("first screen: IndexPage")));
    EXPECT_TRUE(waitingLinks().isEmpty());
}

// While trelvo-cli holds the profiles no window can take a link: the second
// start says so on standard error and in its exit status, and the link waits
// in its file until a window starts.
TEST_F(WithDemoServer, LinkWaitsForTheWindowWhileTheCommandLineHoldsTheProfiles) {
    const QString dir = dataDir.path();
    // It holds the profile store while it waits for the new profile's password.
    QProcess cli;
    cli.start(TestPaths::cliProgram(),
              {QStringLiteral("--data-dir"), dir, QStringLiteral("--password-stdin"),
               QStringLiteral("profile"), QStringLiteral("create"), QStringLiteral("Anna")});
    QDeadlineTimer deadline(30000);
    while (MainController::folderHolder(dir) != MainController::Holder::commandLine &&
           !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    ASSERT_EQ(MainController::folderHolder(dir), MainController::Holder::commandLine);

    ClientProcess launcher(kClient, dir, &demo,
                           {QStringLiteral("trelvo://open?c=JMTR-K4W4-5M95%40mv2025.alpha")});
    ASSERT_TRUE(launcher.finish());
    EXPECT_EQ(launcher.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launcher.process.exitCode(), 3) << launcher.log.toStdString();
    EXPECT_TRUE(launcher.log.contains(QStringLiteral("Der Link wartet auf das Fenster")))
        << launcher.log.toStdString();
    EXPECT_FALSE(launcher.log.contains(kFirstScreen));
    EXPECT_EQ(waitingLinks().size(), 1);

    // trelvo-cli leaves the link alone; the next window takes it up.
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(waitingLinks().size(), 1);
    ClientProcess window(kClient, dir, &demo);
    EXPECT_TRUE(
        window.waitForLog(QStringLiteral("onUniLink: {shortCode: [redacted, 27 characters]}")))
        << window.log.toStdString();
    EXPECT_TRUE(waitingLinks().isEmpty());
}

// A link that is not ASCII is refused before anything is written or started.
TEST_F(StartUp, UnreadableLinkIsRefused) {
    ClientProcess client(kClient, dataDir.path(), nullptr, {QStringLiteral("trelvo://open?c=Ä")});
    ASSERT_TRUE(client.finish());
    EXPECT_EQ(client.process.exitCode(), 2) << client.log.toStdString();
    EXPECT_TRUE(client.log.contains(QStringLiteral("the link cannot be read")))
        << client.log.toStdString();
    EXPECT_FALSE(client.log.contains(kFirstScreen));
    EXPECT_FALSE(QFile::exists(dataDir.filePath(QStringLiteral("uniLink"))));
    EXPECT_TRUE(waitingLinks().isEmpty());
}

// The real program asks the demo server's update index at start.
TEST_F(WithDemoServer, UpdateCheckAsksTheUpdateIndex) {
    const QString installed = QStringLiteral(TRELVO_VERSION);
    const struct {
        QString published;
        const char* expected;
    } cases[] = {
        {QStringLiteral("99.0.0r"), "CheckForUpdate: true"},
        {installed + u'r', "CheckForUpdate: false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.published.toStdString());
        ASSERT_TRUE(demo.publishUpdate(c.published));
        ClientProcess client(kClient, dataDir.path(), &demo);
        EXPECT_TRUE(client.waitForLog(QString::fromLatin1(c.expected))) << client.log.toStdString();
        EXPECT_TRUE(client.log.contains(QStringLiteral("check; App-Revision: ") + c.published));
        client.process.terminate();
        ASSERT_TRUE(client.finish());
    }
}

}  // namespace
