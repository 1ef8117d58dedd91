// The desktop client as a process of its own on a data folder that a main
// controller in the test has used or still holds.

#include "core/controller/main_controller.h"
#include "support/data_folder_test.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class StartUp : public DataFolderTest {
protected:
    // Runs the desktop client on the test's data folder until it has shown
    // its first screen, then ends it; yields what it logged.
    QString runSecondInstance() {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TRELVO_DATA_DIR"), dataDir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(TRELVO_CLIENT), {});
        QString log;
        while (!log.contains(QStringLiteral("first screen: ")) && client.waitForReadyRead(30000)) {
            log += QString::fromUtf8(client.readAllStandardOutput());
        }
        EXPECT_TRUE(log.contains(QStringLiteral("first screen: "))) << log.toStdString();
        client.kill();
        client.waitForFinished(10000);
        return log + QString::fromUtf8(client.readAllStandardOutput());
    }
};

}  // namespace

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
}
