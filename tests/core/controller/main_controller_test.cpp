/*
 * Starts the main controller on a temporary data folder and checks what a fresh, damaged or
 * crash-marked folder leads to, in the controller's fields and on disk. The fixture supplies the
 * folder, the lock file path and startController(), so a test shapes the folder first and starts
 * afterwards. The last three tests need no folder: they check the data path rules, file name
 * cleaning and the use counts of the controller registry.
 */
#include "core/controller/main_controller.h"
#include "core/controller/controller_registry.h"
#include "core/utils/constants.h"
#include "core/utils/path_provider.h"
#include "support/data_folder_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

using StartUp = DataFolderTest;

}  // namespace

TEST_F(StartUp, FreshDataFolderHasDefaultSettingsNoProfilesAndALockFile) {
    auto controller = startController();
    EXPECT_FALSE(controller->storeOpenFailed);
    EXPECT_EQ(controller->appDataPath, QDir::cleanPath(dataDir.path()));
    EXPECT_FALSE(controller->slowMachine);
    EXPECT_FALSE(controller->extendedAppMode);
    // The getter is empty although the plain field is already false: not yet chosen and chosen as
    // off are two states, and a new folder gives the first.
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

// A store that cannot be opened while nobody else holds it is damaged, not
// in use: the user is told which file, and nothing is written or removed.
TEST_F(StartUp, UnreadableProfileStoreIsReportedAsDamagedAndLeftAlone) {
    const QString storePath = dataDir.filePath(QStringLiteral("walletsbox.tvstore"));
    // A folder in the store's place makes the open fail while no other process holds it, which is
    // what tells damage from use here.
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
    // The old text is gone, so the start took the file over and did not read it as a sign of a
    // running client.
    EXPECT_EQ(QFileInfo(lockFile()).size(), 0);
}

// Platform, home and support folder are arguments, so each rule can be checked on any machine.
// Linux builds on the home folder, macOS appends to the support folder, Windows replaces the last
// support folder (app in the table) and uses backslashes, and Android has no such path.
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

// The space, the ü and the slash each become one hyphen, so the length stays the same; an umlaut
// does not count as a letter here.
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

    // Without the permanent flag the count decides: two retains need two releases, so the entry
    // survives the first and is gone after the second.
    registry.put(std::make_unique<QObject>());
    registry.retain<QObject>();
    registry.retain<QObject>();
    registry.release<QObject>();
    EXPECT_NE(registry.find<QObject>(), nullptr);
    registry.release<QObject>();
    EXPECT_EQ(registry.find<QObject>(), nullptr);
    // The registry is shared by the whole process; without the reset the permanent controller
    // would still be there for later tests.
    registry.reset();
}
