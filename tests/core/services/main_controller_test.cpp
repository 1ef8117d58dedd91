/*
 * Starts a MainController on a temporary data folder and checks what it leaves on disk and what it
 * reports in its own fields. The start-up tests prepare the folder first, then call
 * startController and read storeOpenFailed, the settings or the files. Those that started well end
 * with lockFileDelete, so the folder is given up again. On Unix the rights of the folder and its
 * files are checked as well, both right after the start and after a profile was saved. The
 * remaining tests need no data folder: they cover the choice of the folder per platform, the
 * cleaning of file names and the lifetime of registry entries.
 */
#include "core/services/main_controller.h"
#include "core/services/controller_registry.h"
#include "core/utils/constants.h"
#include "core/utils/path_provider.h"
#include "support/data_folder_test.h"
#include "support/file_modes.h"
#include "support/print_qstring.h"
#include "support/profile_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

using StartUp = DataFolderTest;

#if defined(Q_OS_UNIX)
// The data folder of a started client holds nothing another account may
// read: the folder 0700, each file in it 0600.
void expectOwnerOnly(const QString& folder) {
    EXPECT_EQ(fileMode(folder), 0700) << folder.toStdString();
    // Compares against an empty list instead of counting, so that a failure prints the names of
    // the files concerned.
    EXPECT_EQ(filesWithOtherMode(folder, 0600), QStringList());
}

// A profile made current and saved twice: the second save leaves an old
// record behind, so the store is compacted into a new file.
void saveAProfile(MainController& main) {
    // A failed ASSERT leaves only this helper, and the calling test goes on with its own checks.
    ASSERT_TRUE(
        main.onWalletDecrypted(newUnlockedWallet(QStringLiteral("Anna"), QStringLiteral("pw"))));
    ASSERT_TRUE(main.onWalletChanged());
    // Zero deleted entries prove that the compaction has run. Only then do the rights checked
    // afterwards belong to the rewritten store file and not to the first one.
    EXPECT_EQ(main.walletsBox->deletedEntries(), 0);
    ASSERT_TRUE(main.userBox);
}
#endif

}  // namespace

#if defined(Q_OS_UNIX)
TEST_F(StartUp, NewDataFolderAndEveryFileInItAreTheOwnersAlone) {
    // Has to stand before the start, because the rights of a new file are settled with the umask
    // in force when it is made.
    const UsualUmask umask;
    // This folder does not exist yet, so the start has to make it and cannot inherit rights that
    // were set by the fixture.
    const QString folder = dataDir.filePath(QStringLiteral("new"));
    const ScopedEnv newFolder("TRELVO_DATA_DIR", folder.toUtf8());
    LogCapture log;
    auto controller = startController();
    ASSERT_FALSE(controller->storeOpenFailed);
    expectOwnerOnly(folder);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("app.lock"))));

    saveAProfile(*controller);
    expectOwnerOnly(folder);
    // Each file, the compaction file too, was made with these rights, not
    // tightened afterwards.
    EXPECT_FALSE(log.contains(QStringLiteral("Tightened"))) << log.all().toStdString();
    controller->lockFileDelete();
}

// A folder and files left by a version that gave everyone read access.
TEST_F(StartUp, WideDataFolderAndStoreFilesAreTightenedAtStart) {
    const UsualUmask umask;
    const QString folder = dataDir.path();
    for (const char* name : {"walletsbox.tvstore", "walletsbox.lock", "app.lock"}) {
        QFile file(dataDir.filePath(QLatin1String(name)));
        // An empty store file is enough here: the start is expected to open it as a store without
        // records.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // Set explicitly, so the wide mode does not depend on the umask.
        ASSERT_TRUE(setFileMode(file.fileName(), 0644));
    }
    ASSERT_TRUE(setFileMode(folder, 0755));

    LogCapture log;
    auto controller = startController();
    ASSERT_FALSE(controller->storeOpenFailed);
    expectOwnerOnly(folder);
    // The log messages carry the cleaned form of the path, so the expected texts are built from
    // the same form.
    const QString cleanFolder = QDir::cleanPath(folder);
    EXPECT_TRUE(
        log.contains(QStringLiteral("Tightened %1 from mode 0755 to 0700").arg(cleanFolder)))
        << log.all().toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Tightened %1/walletsbox.tvstore from mode 0644 to 0600").arg(cleanFolder)))
        << log.all().toStdString();

    saveAProfile(*controller);
    expectOwnerOnly(folder);
    controller->lockFileDelete();
}
#endif

TEST_F(StartUp, FreshDataFolderHasDefaultSettingsNoProfilesAndALockFile) {
    auto controller = startController();
    EXPECT_FALSE(controller->storeOpenFailed);
    EXPECT_EQ(controller->appDataPath, QDir::cleanPath(dataDir.path()));
    EXPECT_FALSE(controller->slowMachine);
    EXPECT_FALSE(controller->extendedAppMode);
    // The getter tells "never set" apart from "set to false", while the field slowMachine above
    // already reads as false. Code that asks whether a choice was made has to use the getter.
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
    // A folder with the name of the store file exists but cannot be opened as a file, which gives
    // a failure that does not depend on file rights or on a second process.
    ASSERT_TRUE(QDir().mkpath(storePath));  // not a file the store can open

    auto controller = startController();
    EXPECT_TRUE(controller->storeOpenFailed);
    // The two causes are kept apart: storeOpenFailed alone means damage, and storeInUse would add
    // that another process holds the store.
    EXPECT_FALSE(controller->storeInUse);
    EXPECT_EQ(QDir::cleanPath(controller->storeFailurePath), QDir::cleanPath(storePath));
    EXPECT_FALSE(controller->storeFailureCause.isEmpty());
    const QString text = controller->storeFailureText();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(controller->storeFailurePath)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Die App hat nichts verändert oder gelöscht.")));
    // The text must not send the user looking for another running instance.
    EXPECT_FALSE(text.contains(QStringLiteral("Instanz")));
    EXPECT_TRUE(QFileInfo(storePath).isDir());
    // A failed start leaves no lock file behind, so this test has no lockFileDelete at its end.
    EXPECT_FALSE(QFile::exists(lockFile()));
}

TEST_F(StartUp, StaleLockFileDoesNotStopAStart) {
    QFile stale(lockFile());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("left behind by a crash");
    // Closed before the start, so that the text is really in the file when the controller meets
    // it.
    stale.close();

    auto controller = startController();
    EXPECT_FALSE(controller->storeOpenFailed);
    // The crash's leftover is replaced by the name of the new holder, a window.
    QFile lock(lockFile());
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    // The whole content is compared: the old text is replaced, not added to.
    EXPECT_EQ(lock.readAll(), QByteArrayLiteral("window\n"));
    EXPECT_EQ(MainController::folderHolder(dataDir.path()), MainController::Holder::window);
    controller->lockFileDelete();
}

TEST(PathProvider, DataFolderPerPlatform) {
    struct Case {
        const char* platform;
        const char* home;
        const char* support;
        // Empty where the platform gets no data folder from this function, as in the Android row.
        std::optional<QString> expected;
    };
    // On Linux the folder hangs below the home and the support path is ignored. On Windows the
    // last part of the support path is replaced, so org/app becomes org\TrelvoClient with
    // backslashes. On macOS the name is added to the support path.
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
    // The registry is one object for the whole process, so the test has to empty it at the end or
    // its entries would reach later tests.
    auto& registry = ControllerRegistry::instance();
    // The second argument makes the entry permanent: the retain and release below bring its count
    // back to zero, and it still stays.
    auto* permanent = registry.put(std::make_unique<MainController>(), true);
    registry.retain<MainController>();
    registry.release<MainController>();
    EXPECT_EQ(registry.find<MainController>(), permanent);
    EXPECT_EQ(MainController::to(), permanent);

    // Without the flag the entry lives by its count. Two retains need two releases: after the
    // first one the object is still found, after the second it is gone.
    registry.put(std::make_unique<QObject>());
    registry.retain<QObject>();
    registry.retain<QObject>();
    registry.release<QObject>();
    EXPECT_NE(registry.find<QObject>(), nullptr);
    registry.release<QObject>();
    EXPECT_EQ(registry.find<QObject>(), nullptr);
    registry.reset();
}
