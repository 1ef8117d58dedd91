/*
 * Makes a new profile from the entered name and password, stores it and then opens a new home
 * screen. onClickEncryptKeys checks the input, asks back when the password is empty and hands over
 * to _createAndEncryptWallet, which makes and encrypts the keys before the main controller takes
 * the profile. busy bars a second start while this runs, and created is the condition for
 * onFinish. If a step fails, _forgetHalfMadeWallet puts the previously unlocked profile back.
 */
#include "controllers/wallet/create_wallet_controller.h"

#include "core/objects/account.h"
#include "core/objects/wallet.h"
#include "core/services/interaction.h"
#include "core/services/main_controller.h"
#include "core/storage/record_store.h"
#include "core/storage/user_box.h"
#include "core/utils/log.h"

#include <QPointer>

#include <exception>
#include <memory>

CreateWalletController::CreateWalletController(const AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

void CreateWalletController::initController() {
    nameText.clear();
    passwordText.clear();
    repeatText.clear();
    created = false;
    finished = false;
    withoutPassword = false;
}

bool CreateWalletController::allowEncrypt() const {
    // Two empty passwords are equal as well, so a profile without a password passes here and is
    // asked about in onClickEncryptKeys.
    return passwordText == repeatText && !busy && nameText.size() >= 2;
}

QCoro::Task<> CreateWalletController::onClickEncryptKeys() {
    // Once made, a second press (Enter in the last field) must not make and
    // store another profile.
    if (!allowEncrypt() || created) {
        co_return;
    }
    // The controller may be destroyed while the question is open. The guard then turns null, and
    // no member may be touched after the await before it has been checked.
    QPointer<CreateWalletController> self(this);
    // Copied before the question, so the answer applies to this password even if the fields change
    // meanwhile.
    const PwdBytes password = passwordText;
    // Set before the question is shown: allowEncrypt() is false from here on, and a second press
    // can't open a second question.
    busy = true;
    Q_EMIT changed();
    // Without a password the keys are as good as unprotected on this computer.
    if (password.empty()) {
        const bool confirmed = co_await _confirmWithoutPassword(context_.ui);
        if (!self) {
            co_return;
        }
        if (!confirmed) {
            // Without this, allowEncrypt() would stay false and the user could not go back and set
            // a password.
            busy = false;
            Q_EMIT changed();
            co_return;
        }
    }
    withoutPassword = password.empty();
    // Runs to its end without suspending and catches the exceptions it throws for failed steps, so
    // busy is released after a failure too. created is then still false, which leaves a new
    // attempt possible.
    _createAndEncryptWallet(password);
    busy = false;
    Q_EMIT changed();
}

QCoro::Task<bool> CreateWalletController::_confirmWithoutPassword(Interaction* ui) {
    // With no one to ask, the answer is no, and no profile is made.
    if (ui == nullptr) {
        co_return false;
    }
    co_return co_await ui->confirm(
        QStringLiteral("Kein Passwort festgelegt"),
        QStringLiteral("Ohne Passwort kann jeder, der diesen Rechner benutzt, mit Deinem Profil "
                       "abstimmen. Trotzdem ohne Passwort fortfahren?"),
        QStringLiteral("Ohne Passwort fortfahren"), QStringLiteral("Passwort festlegen"));
}

void CreateWalletController::onFinish() {
    if (finished || !created) {
        return;
    }
    finished = true;
    // The home screen below was drawn before the profile existed; the new
    // one starts from the unlocked profile, and nothing stays under it.
    context_.showNewHomeScreen();
}

void CreateWalletController::_createAndEncryptWallet(const PwdBytes& password) {
    // Grows with each step, so that a failure shows how far it got: if the keys can't be made, the
    // text before the error ends in "Create Keys...".
    QString progress = QStringLiteral("Create Wallet..");
    MainController* main = context_.main;
    // Remembered before onWalletDecrypted can make the new profile the current one; the way back
    // after a failure needs it.
    std::shared_ptr<Wallet> previous = main != nullptr ? main->wallet : nullptr;
    std::shared_ptr<Wallet> wallet;
    try {
        if (main == nullptr) {
            throw std::runtime_error("no MainController");
        }
        // The profile becomes current only when it is stored and its own
        // store is open; until then the unlocked one (if any) stays.
        wallet = std::make_shared<Wallet>();
        progress += QStringLiteral("\nCreate Wallet: OK");
        wallet->pwdBytes = password;
        progress += QStringLiteral("\nCreate Account..");
        wallet->walletAccount = std::make_shared<Account>(Mode::wallet);
        wallet->walletAccount->name = nameText;
        progress += QStringLiteral("\nCreate Account: OK");
        progress += QStringLiteral("\nCreate Keys...");
        if (!wallet->walletAccount->createNewKeys()) {
            throw std::runtime_error("the keys could not be made");
        }
        progress += QStringLiteral("\nCreate Keys: OK");
        progress += QStringLiteral("\nEncrypt Keys...");
        // Comes after createNewKeys, which provides the keys, and before onWalletDecrypted, so the
        // profile is handed on only once its keys are encrypted.
        if (!wallet->walletAccount->encryptKeys(*wallet->pwdBytes)) {
            throw std::runtime_error("the keys could not be encrypted");
        }
        progress += QStringLiteral("\nEncrypt Keys: OK");
        progress += QStringLiteral("\nEncrypt onWalletChanged...");
        if (!main->onWalletDecrypted(wallet)) {
            throw std::runtime_error("the profile store did not take the profile");
        }
        // Checked on its own, because a profile that was taken may still lack its open store; that
        // counts as a failure too.
        if (!main->userBox) {
            throw std::runtime_error("the profile's own store could not be opened");
        }
        progress += QStringLiteral("\nEncrypt onWalletChanged: OK");
        progress += QStringLiteral("\nGo to Server Page");
        // The last step of the try block, so onFinish can act only if every step before it
        // succeeded.
        created = true;
    } catch (const std::exception& exception) {
        fatalErrorDetail = progress + QStringLiteral("\n\nerror: ") +
                           QString::fromUtf8(exception.what()) +
                           QStringLiteral("; \nstack: (none)");
        Log::e(tag, QStringLiteral("_createAndEncryptWallet: ") + fatalErrorDetail);
        fatalError = true;
        _forgetHalfMadeWallet(main, wallet, std::move(previous));
    }
    Q_EMIT changed();
}

// Nothing of a failed creation may outlive it: a stored profile whose own
// store never opened would come back after a restart without its data.
void CreateWalletController::_forgetHalfMadeWallet(MainController* main,
                                                   const std::shared_ptr<Wallet>& made,
                                                   std::shared_ptr<Wallet> previous) {
    if (main == nullptr) {
        return;
    }
    // deleteWallet() is not told which profile to delete, so it is called only while the new one
    // is current and really stored. If the failure came earlier, say while making the keys, the
    // previous profile is still current and nothing is deleted.
    if (made && main->wallet == made && main->walletsBox &&
        main->walletsBox->containsKey(made->walletAccount->walledId()) && !main->deleteWallet()) {
        Log::e(tag, QStringLiteral("_createAndEncryptWallet: the half-made profile stays stored"));
    }
    // The order matters: the old profile becomes current and the store of the new one is let go
    // before _initUserBox() opens a store again. If no profile was unlocked before, both stay
    // empty.
    main->wallet = std::move(previous);
    main->userBox.reset();
    if (main->wallet && !main->_initUserBox()) {
        Log::e(tag, QStringLiteral("_createAndEncryptWallet: the unlocked profile's store did not "
                                   "open again"));
    }
}
