// The current profile of the MainController on real store files in a fresh
// data folder: making a profile current, saving, listing, locking, deleting.
#include "core/storage/app_box.h"
#include "core/storage/record_store.h"
#include "core/storage/user_box.h"
#include "support/profile_test_support.h"

#include <QDir>
#include <QFile>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Gives the profile names in the order of the list, so a test can compare order and content in one
// step.
QStringList namesOf(const std::vector<std::shared_ptr<Wallet>>& wallets) {
    QStringList names;
    for (const auto& wallet : wallets) {
        names.append(wallet->walletAccount->name);
    }
    return names;
}

}  // namespace

TEST(CurrentProfile, UnlockedProfileIsStoredRememberedAndGetsItsOwnStore) {
    // Declared before the home, so it is destroyed after it and also catches what the controller
    // logs while starting and ending.
    LogCapture log;
    ProfileHome home;
    MainController& main = *home.controller;
    EXPECT_TRUE(main.walletsInBox().empty());
    EXPECT_FALSE(main.wallet);

    auto wallet = newUnlockedWallet(QStringLiteral("Anna"), QStringLiteral("pw"));
    ASSERT_TRUE(main.onWalletDecrypted(wallet));
    const QString id = wallet->walletAccount->walledId();
    EXPECT_EQ(main.wallet, wallet);
    EXPECT_EQ(main.walletsBox->length(), 1);
    EXPECT_EQ(main.getYamlWallet(id), wallet->toYaml());
    // An id without a record gives an empty result, not an empty text.
    EXPECT_FALSE(main.getYamlWallet(QStringLiteral("unknown")));
    // The default handed in is the empty alternative. If no last profile had been stored, std::get
    // would throw and the test would fail, so the default cannot pass for a remembered id.
    EXPECT_EQ(std::get<QString>(main.appBox->getValue(AppBoxEnum::lastWallet, std::monostate{})),
              id);
    ASSERT_TRUE(main.userBox && main.userBox->isOpen());
    EXPECT_TRUE(QFile::exists(QDir(home.dataDir.path())
                                  .filePath(QStringLiteral("userbox-") + id +
                                            QLatin1String(RecordStore::kFileExtension))));
    // A write that succeeds shows that the profile's own store is usable, not just present.
    ASSERT_TRUE(
        main.userBox->setLastGroupIdByServer(QStringLiteral("https://a"), QStringLiteral("g1")));

    // Saved again after a change: still one record, the later text.
    const ProfileTime stamped = *wallet->walletAccount->dateU;
    wallet->walletAccount->userId = QStringLiteral("p-1");
    ASSERT_TRUE(main.onWalletChanged());
    // The comparison is strict: a save must move the time forward even when it follows the one
    // before at once.
    EXPECT_GT(*wallet->walletAccount->dateU, stamped);
    EXPECT_EQ(main.walletsBox->length(), 1);
    // Replacing a record leaves the old one behind as a deleted entry. Zero here means that the
    // save also compacted the store, so the earlier text of the profile is no longer in the file.
    EXPECT_EQ(main.walletsBox->deletedEntries(), 0);
    EXPECT_TRUE(main.getYamlWallet(id)->contains(QStringLiteral("USER_ID: p-1")));

    // The text carries the encrypted keys: the log names its size only.
    EXPECT_TRUE(log.contains(QStringLiteral("_saveWalletInBox; yamlWallet: <")));
    EXPECT_FALSE(log.contains(*wallet->walletAccount->privateKeyXEnc));
}

TEST(CurrentProfile, ProfilesAreListedLatestChangeFirstAndUnreadableTextsSkipped) {
    ProfileHome home;
    MainController& main = *home.controller;
    auto anna = newUnlockedWallet(QStringLiteral("Anna"), QStringLiteral("pw-a"));
    auto bernd = newUnlockedWallet(QStringLiteral("Bernd"), QStringLiteral("pw-b"));
    ASSERT_TRUE(main.onWalletDecrypted(anna));
    ASSERT_TRUE(main.onWalletDecrypted(bernd));
    // Written straight into the store, past the controller, since the controller itself only
    // stores texts made from a profile. The listing has to leave it out without removing it, which
    // the last check of the test confirms.
    ASSERT_TRUE(main.walletsBox->put(QStringLiteral("broken"), QStringLiteral("no: profile")));
    EXPECT_EQ(namesOf(main.walletsInBox()),
              (QStringList{QStringLiteral("Bernd"), QStringLiteral("Anna")}));

    // Unlocking the older profile again (from its stored text) moves it up.
    std::shared_ptr<Wallet> stored =
        Wallet::fromYaml(*main.getYamlWallet(anna->walletAccount->walledId()));
    // The profile read from its text is a new object and still locked. It has to be decrypted
    // before it can be made current.
    ASSERT_TRUE(stored->decryptAccounts(pwdBytesFromText(QStringLiteral("pw-a"))));
    ASSERT_TRUE(main.onWalletDecrypted(stored));
    const auto listed = main.walletsInBox();
    // The order has turned round from Bernd, Anna to Anna, Bernd, although Anna's record was not
    // the last new one. The time of the latest change decides, not the time a profile was first
    // stored.
    EXPECT_EQ(namesOf(listed), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bernd")}));
    // Listed profiles are locked copies, readable without the password.
    EXPECT_FALSE(listed.front()->pwdBytes);
    EXPECT_TRUE(main.walletsBox->containsKey(QStringLiteral("broken")));
}

TEST(CurrentProfile, LockAndDeleteForgetTheProfile) {
    LogCapture log;
    ProfileHome home;
    MainController& main = *home.controller;
    auto anna = newUnlockedWallet(QStringLiteral("Anna"), QStringLiteral("pw"));
    ASSERT_TRUE(main.onWalletDecrypted(anna));
    QCoro::waitFor(main.lockWallet());
    EXPECT_FALSE(main.wallet);
    // Locking drops the current profile but keeps its store object, so code that runs after a lock
    // must not take a present userBox as a sign of an unlocked profile.
    EXPECT_TRUE(main.userBox);
    EXPECT_TRUE(log.contains(QStringLiteral("closeWs => disconnected")));
    EXPECT_EQ(main.walletsInBox().size(), 1u);

    // Deleting works on the current profile, and the lock above left none, so the profile is made
    // current once more.
    ASSERT_TRUE(main.onWalletDecrypted(anna));
    const QString userBoxFile =
        QDir(home.dataDir.path())
            .filePath(QStringLiteral("userbox-") + anna->walletAccount->walledId() +
                      QLatin1String(RecordStore::kFileExtension));
    EXPECT_TRUE(main.deleteWallet());
    EXPECT_FALSE(main.wallet);
    EXPECT_TRUE(main.walletsInBox().empty());
    EXPECT_EQ(main.walletsBox->length(), 0);
    // Deleting takes the profile's record out of the profile store. The profile's own store file
    // stays in the data folder.
    EXPECT_TRUE(QFile::exists(userBoxFile));
    // With no current profile there is nothing to delete, and the call reports that with false.
    EXPECT_FALSE(main.deleteWallet());
}

TEST(CurrentProfile, StoredProfileSurvivesARestartAndOpensWithItsPassword) {
    // Held in an optional so that the whole first home can be ended in the middle of the test, as
    // at the end of a first run.
    std::optional<ProfileHome> first(std::in_place);
    const QString dataDir = first->dataDir.path();
    // Without this the temporary folder would vanish together with the first home, and the second
    // controller would find nothing. In return the test has to remove the folder itself at its
    // end.
    first->dataDir.setAutoRemove(false);
    auto anna = newUnlockedWallet(QStringLiteral("Anna"), QStringLiteral("pw"));
    ASSERT_TRUE(first->controller->onWalletDecrypted(anna));
    const QString id = anna->walletAccount->walledId();
    first.reset();

    // Set before the second controller is made and started, so that it uses the folder of the
    // first one.
    ScopedEnv sameFolder("TRELVO_DATA_DIR", dataDir.toUtf8());
    auto second = ControllerRegistry::instance().put(std::make_unique<MainController>(), true);
    QCoro::waitFor(second->initController());
    const auto listed = second->walletsInBox();
    ASSERT_EQ(listed.size(), 1u);
    // What the listing returns is locked, so the password is needed again after a restart.
    ASSERT_TRUE(listed.front()->decryptAccounts(pwdBytesFromText(QStringLiteral("pw"))));
    ASSERT_TRUE(second->onWalletDecrypted(listed.front()));
    EXPECT_EQ(second->wallet->walletAccount->walledId(), id);
    // The per-profile store opens again with the key derived from the profile.
    EXPECT_TRUE(second->userBox && second->userBox->isOpen());
    // The order matters: the lock file is removed while the controller still exists, then the
    // registry lets go of the controller, and only then is the folder deleted.
    second->lockFileDelete();
    ControllerRegistry::instance().reset();
    QDir(dataDir).removeRecursively();
}

TEST(CurrentProfile, ExportFileNameAndTitle) {
    ProfileHome home;
    MainController& main = *home.controller;
    // A fixed time makes the name predictable: 3 May 2024, 14:07 becomes 24-05-03-1407.
    const QDateTime at(QDate(2024, 5, 3), QTime(14, 7));
    // With no current profile the {n} in the pattern is not filled in and stays in the name as it
    // is.
    EXPECT_EQ(main.walletFileName(at), QStringLiteral("Trelvo-{n}-24-05-03-1407.txt"));
    EXPECT_EQ(main.currentWalletAppBarTitle(), QString());

    auto wallet = newUnlockedWallet(QStringLiteral("Anna Maria/Büro"), QStringLiteral("pw"));
    ASSERT_TRUE(main.onWalletDecrypted(wallet));
    // The blank, the slash and the umlaut each become one dash, so "Anna Maria/Büro" turns into
    // "Anna-Maria-B-ro".
    EXPECT_EQ(main.walletFileName(at), QStringLiteral("Trelvo-Anna-Maria-B-ro-24-05-03-1407.txt"));

    const struct {
        bool extended;
        const char* name;
        std::optional<QString> userId;
        const char* title;
    } cases[] = {
        {false, "Anna", QStringLiteral("p-1"), ""},
        {true, "Anna", QStringLiteral("p-1"), "(Anna)"},
        {true, "", QStringLiteral("p-1"), "(p-1)"},
        {true, "", std::nullopt, "()"},
    };
    // The test changes the profile that the controller holds, without saving it, so the title has
    // to be worked out from the current values at each call. Outside extended mode it is empty.
    // Otherwise the name comes first, then the user id, and with neither only the brackets remain.
    for (const auto& c : cases) {
        main.extendedAppMode = c.extended;
        wallet->walletAccount->name = QString::fromUtf8(c.name);
        wallet->walletAccount->userId = c.userId;
        EXPECT_EQ(main.currentWalletAppBarTitle(), QLatin1String(c.title)) << c.title;
    }
}
