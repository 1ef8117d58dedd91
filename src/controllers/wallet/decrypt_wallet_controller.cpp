/*
 * Carries out one unlock attempt at a time on the profile given to initController. onSubmit is the
 * entry point and relies on onClickDecryptWallet for the attempt; on success it hands the profile
 * on as the result of the screen. initController must run first, since without a profile every
 * attempt ends at once with null.
 */
#include "controllers/wallet/decrypt_wallet_controller.h"

#include "core/objects/wallet.h"
#include "core/services/interaction.h"
#include "core/utils/log.h"

#include <any>

DecryptWalletController::DecryptWalletController(const AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

void DecryptWalletController::initController(std::shared_ptr<Wallet> toUnlock) {
    wallet = std::move(toUnlock);
    errorText.reset();
    busy = false;
    closed = false;
    Q_EMIT changed();
}

std::shared_ptr<Wallet> DecryptWalletController::onClickDecryptWallet(const PwdBytes& password) {
    Log::d(tag, QStringLiteral("onClickDecryptWallet"));
    if (!allowDecrypt() || !wallet) {
        return nullptr;
    }
    busy = true;
    errorText.reset();
    Q_EMIT changed();
    // Success returns with busy still set; only the wrong-password path below clears it and lets
    // the user try again.
    if (wallet->decryptAccounts(password)) {
        return wallet;
    }
    Log::e(tag, QStringLiteral("_decryptKeys: FAILS"));
    errorText = QStringLiteral("Passwort falsch");
    busy = false;
    Q_EMIT changed();
    return nullptr;
}

void DecryptWalletController::onSubmit(const PwdBytes& password) {
    if (closed) {
        return;
    }
    std::shared_ptr<Wallet> unlocked = onClickDecryptWallet(password);
    if (!unlocked) {
        return;
    }
    // A second click or Enter that arrives while the screen goes away must
    // not close the screen below it.
    closed = true;
    // Without a UI port nothing is popped, yet closed stays set.
    if (Interaction* ui = context_.ui) {
        ui->pop(std::any(std::move(unlocked)));
    }
}
