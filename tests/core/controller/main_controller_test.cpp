#include "controller/main_controller.h"
#include "controller/controller_registry.h"
#include "utils/constants.h"
#include "utils/path_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        qputenv("TRELVO_DATA_DIR", dataDir.path().toUtf8());
    }
    void TearDown() override {
        ControllerRegistry::instance().reset();
        qunsetenv("TRELVO_DATA_DIR");
    }

    std::unique_ptr<MainController> startController() {
        auto controller = std::make_unique<MainController>();
        QCoro::waitFor(controller->initController());
        return controller;
    }

    QString lockFile() const { return dataDir.filePath(QStringLiteral("app.lock")); }

    // Runs the real client binary on the same data folder and returns its log.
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

    QTemporaryDir dataDir;
};

}  // namespace

TEST_F(StartUp, FreshDataFolderHasDefaultSettingsNoProfilesAndALockFile) {
    auto controller = startController();
    EXPECT_FALSE(controller->storeOpenFailed);
    EXPECT_EQ(controller->appDataPath, QDir::cleanPath(dataDir.path()));
    EXPECT_FALSE(controller->slowMachine);
    EXPECT_FALSE(controller->extendedAppMode);
    EXPECT_FALSE(controller->getSlowMachine().has_value());
    ASSERT_TRUE(controller->walletsBox);
    EXPECT_EQ(controller->walletsBox->length(), 0);
    EXPECT_TRUE(QFile::exists(lockFile()));

    controller->setSlowMachine(true);
    controller->setExtendedAppMode(true);
    EXPECT_EQ(controller->getSlowMachine(), std::optional<bool>(true));
    EXPECT_TRUE(controller->getExtendedAppMode());

    controller->lockFileDelete();
    EXPECT_FALSE(QFile::exists(lockFile()));
}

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

// A store that cannot be opened while nobody else holds it is damaged, not
// in use: the user is told which file, and nothing is written or removed.
TEST_F(StartUp, UnreadableProfileStoreIsReportedAsDamagedAndLeftAlone) {
    const QString storePath = dataDir.filePath(QStringLiteral("walletsbox.tvstore"));
    ASSERT_TRUE(QDir().mkpath(storePath));  // not a file the store can open

    auto controller = startController();
    EXPECT_TRUE(controller->storeOpenFailed);
    EXPECT_FALSE(controller->storeInUse);
    EXPECT_EQ(QDir::cleanPath(controller->storeFailurePath), QDir::cleanPath(storePath));
    EXPECT_FALSE(controller->storeFailureCause.isEmpty());
    const QString text = controller->storeFailureText();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(controller->storeFailurePath)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Die App hat nichts verändert oder gelöscht.")));
    EXPECT_FALSE(text.contains(QStringLiteral("Instanz")));
    EXPECT_TRUE(QFileInfo(storePath).isDir());
    EXPECT_FALSE(QFile::exists(lockFile()));
}

TEST_F(StartUp, StaleLockFileDoesNotStopAStart) {
    QFile stale(lockFile());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("left behind by a crash");
    stale.close();

    auto controller = startController();
    EXPECT_FALSE(controller->storeOpenFailed);
    EXPECT_EQ(QFileInfo(lockFile()).size(), 0);
}

TEST(PathProvider, DataFolderPerPlatform) {
    struct Case {
        const char* platform;
        const char* home;
        const char* support;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"linux", "/home/anna", "/home/anna/.local/share/app.example",
         QStringLiteral("/home/anna/.TrelvoClient")},
        // A dot in the user name must not cut the path.
        {"linux", "/home/john.doe", "/home/john.doe/.local/share/app.example",
         QStringLiteral("/home/john.doe/.TrelvoClient")},
        {"windows", "C:/Users/anna", "C:/Users/anna/AppData/Roaming/org/app",
         QStringLiteral("C:\\Users\\anna\\AppData\\Roaming\\org\\TrelvoClient")},
        {"macos", "/Users/anna", "/Users/anna/Library/Application Support",
         QStringLiteral("/Users/anna/Library/Application Support/TrelvoClient")},
        {"android", "/data", "/data/app", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathProvider::dataPathFor(QLatin1String(c.platform), QLatin1String(c.home),
                                            QLatin1String(c.support)),
                  c.expected)
            << c.platform << " " << c.home;
    }
}

TEST(Constants, FileNameRegExpKeepsOnlyLettersDigitsAndDots) {
    EXPECT_EQ(Constants::fileNameRegExp(QStringLiteral("Anna Müller/2024.txt")),
              QStringLiteral("Anna-M-ller-2024.txt"));
    EXPECT_EQ(Constants::fileNameRegExp(QString()), QString());
}

TEST(ControllerRegistry, PermanentEntriesOutliveReleaseOthersDoNot) {
    auto& registry = ControllerRegistry::instance();
    auto* permanent = registry.put(std::make_unique<MainController>(), true);
    registry.retain<MainController>();
    registry.release<MainController>();
    EXPECT_EQ(registry.find<MainController>(), permanent);
    EXPECT_EQ(MainController::to(), permanent);

    registry.put(std::make_unique<QObject>());
    registry.retain<QObject>();
    registry.retain<QObject>();
    registry.release<QObject>();
    EXPECT_NE(registry.find<QObject>(), nullptr);
    registry.release<QObject>();
    EXPECT_EQ(registry.find<QObject>(), nullptr);
    registry.reset();
}
