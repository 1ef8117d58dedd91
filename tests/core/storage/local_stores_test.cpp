/*
 * Checks the two small stores that sit on top of the record store: the settings of the app and the
 * data kept per profile. For a profile store the public key gives the file name and a hash of the
 * private key gives the encryption key, so two profiles can share a folder without meeting. The
 * tests write through the boxes and then look at the files themselves.
 */
#include "core/crypt/my_ec_crypt.h"
#include "core/storage/app_box.h"
#include "core/storage/user_box.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The seed is 32 times the same character, so each run gets the same keys and a different
// character gives a different profile.
KeyPairX profileKeys(char fill) {
    return MyEcCrypt::createKeyPairXFromSeed(QByteArray(32, fill)).value();
}

SecretBytes storeKey(const KeyPairX& keys) {
    return MyEcCrypt::hashSha256(keys.privateKey());
}

}  // namespace

TEST(AppBox, SettingsUseTheirEnumKeysAndDefaults) {
    QTemporaryDir dir;
    AppBox box;
    box.initBox(dir.path());
    ASSERT_TRUE(box.isOpen());
    EXPECT_EQ(AppBox::_enumToString(AppBoxEnum::slowMachine),
              QStringLiteral("AppBoxEnum.slowMachine"));
    // Nothing was stored under this key yet, so the default handed in comes back.
    EXPECT_EQ(box.getValue(AppBoxEnum::extendedAppMode, false), StoreValue(false));
    ASSERT_TRUE(box.setValue(AppBoxEnum::lastWallet, QStringLiteral("abc")));
    EXPECT_EQ(box.getValue(AppBoxEnum::lastWallet, std::monostate{}),
              StoreValue(QStringLiteral("abc")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("appbox.tvstore"))));
}

TEST(UserBox, GroupsPerServerInOneEncryptedStorePerProfile) {
    QTemporaryDir dir;
    const KeyPairX anna = profileKeys('a');
    const KeyPairX ben = profileKeys('b');

    UserBox annaBox;
    ASSERT_TRUE(annaBox.initBox(anna.publicKey(), storeKey(anna), dir.path()));
    UserBox benBox;
    ASSERT_TRUE(benBox.initBox(ben.publicKey(), storeKey(ben), dir.path()));

    // A server without an entry gives an empty text, not an error.
    EXPECT_EQ(annaBox.getLastGroupIdByServer(QStringLiteral("https://never.used/x")), QString());
    ASSERT_TRUE(annaBox.setLastGroupIdByServer(QStringLiteral("https://a.example/alpha"),
                                               QStringLiteral("grp-1")));
    EXPECT_EQ(annaBox.getLastGroupIdByServer(QStringLiteral("https://a.example/alpha")),
              QStringLiteral("grp-1"));
    // Same server address, other profile: Anna's entry must not show up in Ben's store.
    EXPECT_EQ(benBox.getLastGroupIdByServer(QStringLiteral("https://a.example/alpha")), QString());

    const QString annaFile =
        dir.filePath(QStringLiteral("userbox-") + MyEcCrypt::hashFromPublicKeyX(anna.publicKey()) +
                     QStringLiteral(".tvstore"));
    QFile file(annaFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read while the box is still open, so the record has to be in the file as soon as the setter
    // returns.
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("https://a.example/alpha"));  // keys stay in clear
    EXPECT_FALSE(bytes.contains("grp-1"));
}
