/*
 * Holds one profile and tries passwords on it. A right password returns that same profile, a wrong
 * one leaves an error text and emits changed().
 */
#include "ui/wallet/decrypt_wallet_controller.h"

#include "objects/wallet.h"
#include "utils/log.h"

DecryptWalletController::DecryptWalletController(QObject* parent) : QObject(parent) {}

void DecryptWalletController::initController(std::shared_ptr<Wallet> toUnlock) {
    wallet = std::move(toUnlock);
    errorText.reset();
    Q_EMIT changed();
}

std::shared_ptr<Wallet> DecryptWalletController::onClickDecryptWallet(const PwdBytes& password) {
    Log::d(tag, QStringLiteral("onClickDecryptWallet"));
    if (!allowDecrypt() || !wallet) {
        return nullptr;
    }
    errorText.reset();
    // Success emits no changed(); the caller learns of it from the returned pointer alone.
    if (wallet->decryptAccounts(password)) {
        return wallet;
    }
    Log::e(tag, QStringLiteral("_decryptKeys: FAILS"));
    errorText = QStringLiteral("Passwort falsch");
    busy = false;
    Q_EMIT changed();
    return nullptr;
}
