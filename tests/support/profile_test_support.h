#pragma once
// Helpers for tests of the profile: a started MainController on a fresh data
// folder (real store files), new unlocked profiles, and a log capture.

#include "core/objects/wallet.h"
#include "core/services/controller_registry.h"
#include "core/services/main_controller.h"
#include "core/utils/log.h"
#include "support/scoped_env.h"

#include <QStringList>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include "support/log_capture.h"

// The MainController of a run, registered as the program registers it, with
// its stores in a fresh data folder.
class ProfileHome {
public:
    ProfileHome() : dataDirEnv_("TRELVO_DATA_DIR", dataDir.path().toUtf8()) {
        controller = ControllerRegistry::instance().put(std::make_unique<MainController>(), true);
        QCoro::waitFor(controller->initController());
        EXPECT_FALSE(controller->storeOpenFailed);
    }
    ~ProfileHome() {
        controller->lockFileDelete();
        ControllerRegistry::instance().reset();
    }
    ProfileHome(const ProfileHome&) = delete;
    ProfileHome& operator=(const ProfileHome&) = delete;

    QTemporaryDir dataDir;
    MainController* controller = nullptr;

private:
    ScopedEnv dataDirEnv_;
};

// The profile `wallet` as the profile store holds it, read back (still locked).
inline std::shared_ptr<Wallet> storedProfile(const MainController& main, const Wallet& wallet) {
    auto stored =
        Wallet::fromYaml(main.getYamlWallet(wallet.walletAccount->walledId()).value_or(QString()));
    EXPECT_TRUE(stored);
    return stored;
}

// A new profile as the creation screen makes it: own account with fresh keys
// encrypted with the password, unlocked.
inline std::shared_ptr<Wallet> newUnlockedWallet(const QString& name, const QString& password) {
    auto wallet = std::make_shared<Wallet>();
    wallet->walletAccount = std::make_shared<Account>(Mode::wallet);
    wallet->walletAccount->name = name;
    EXPECT_TRUE(wallet->walletAccount->createNewKeys());
    wallet->pwdBytes = pwdBytesFromText(password);
    EXPECT_TRUE(wallet->walletAccount->encryptKeys(*wallet->pwdBytes));
    return wallet;
}
