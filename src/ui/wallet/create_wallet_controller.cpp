/*
 * Holds the state of setting up a profile and does the work behind it. The caller fills in the
 * name and both passwords; onClickEncryptKeys then makes the wallet, its account and its keys,
 * encrypts them and hands the wallet to the MainController. Success is kept in created, failure in
 * fatalError, and changed() tells listeners to read the state again. onFinish leads on to the home
 * screen once created is set.
 */
#include "ui/wallet/create_wallet_controller.h"

#include "controller/interaction.h"
#include "controller/main_controller.h"
#include "objects/account.h"
#include "objects/wallet.h"
#include "ui/home/index_controller.h"
#include "utils/log.h"

#include <exception>
#include <memory>

CreateWalletController::CreateWalletController(QObject* parent) : QObject(parent) {}

void CreateWalletController::initController() {
    nameText.clear();
    passwordText.clear();
    repeatText.clear();
    created = false;
    finished = false;
}

// The name needs at least two characters: "A" is refused, "Al" passes. While busy the answer is
// no, which also blocks a second start.
bool CreateWalletController::allowEncrypt() const {
    return passwordText == repeatText && !busy && nameText.size() >= 2;
}

QCoro::Task<> CreateWalletController::onClickEncryptKeys() {
    // Once made, a second press (Enter in the last field) must not make and
    // store another profile.
    if (!allowEncrypt() || created) {
        co_return;
    }
    // Announced before and after the work, so that listeners see allowEncrypt turn off and on. A
    // std::exception is caught inside the call, so busy is reset after such a failure too.
    busy = true;
    Q_EMIT changed();
    _createAndEncryptWallet(passwordText);
    busy = false;
    Q_EMIT changed();
}

// Does its work once: a second press finds finished set, and a press before the profile exists is
// ignored.
void CreateWalletController::onFinish() {
    if (finished || !created) {
        return;
    }
    finished = true;
    if (IndexController* index = IndexController::to()) {
        index->updateMe();
    }
    // The home screen below was drawn before the profile existed; the new
    // one starts from the unlocked profile, and nothing stays under it.
    if (Interaction* ui = Interaction::current()) {
        ui->replaceWithHome();
    }
}

void CreateWalletController::_createAndEncryptWallet(const PwdBytes& password) {
    // Grows with each step, so that an error shows how far it got: if encryptKeys throws, the text
    // before the error ends with "Encrypt Keys...".
    QString progress = QStringLiteral("Create Wallet..");
    try {
        MainController* main = MainController::to();
        if (main == nullptr) {
            throw std::runtime_error("no MainController");
        }
        auto wallet = std::make_shared<Wallet>();
        main->wallet = wallet;
        progress += QStringLiteral("\nCreate Wallet: OK");
        wallet->pwdBytes = password;
        progress += QStringLiteral("\nCreate Account..");
        wallet->walletAccount = std::make_shared<Account>(Mode::wallet);
        wallet->walletAccount->name = nameText;
        progress += QStringLiteral("\nCreate Account: OK");
        progress += QStringLiteral("\nCreate Keys...");
        if (!wallet->walletAccount->createNewKeys()) {
            fatalError = true;
            Q_EMIT changed();
            return;
        }
        progress += QStringLiteral("\nCreate Keys: OK");
        progress += QStringLiteral("\nEncrypt Keys...");
        wallet->walletAccount->encryptKeys(*wallet->pwdBytes);
        progress += QStringLiteral("\nEncrypt Keys: OK");
        progress += QStringLiteral("\nEncrypt onWalletChanged...");
        main->onWalletDecrypted(wallet);
        main->onWalletChanged(false);
        progress += QStringLiteral("\nEncrypt onWalletChanged: OK");
        progress += QStringLiteral("\nGo to Server Page");
        // Set last, so an exception in any step above leaves it false and onFinish stays without
        // effect.
        created = true;
    } catch (const std::exception& exception) {
        fatalErrorDetail = progress + QStringLiteral("\n\nerror: ") +
                           QString::fromUtf8(exception.what()) +
                           QStringLiteral("; \nstack: (none)");
        Log::e(tag, QStringLiteral("_createAndEncryptWallet: ") + fatalErrorDetail);
        fatalError = true;
    }
    // Reached after success and after a caught exception; the early return for failed keys sends
    // its own signal.
    Q_EMIT changed();
}
