/*
 * Turns the text of an exported profile into a Wallet and, once that is unlocked, passes it on to
 * MainController.
 */
#include "ui/wallet/import_controller.h"

#include "controller/main_controller.h"
#include "objects/wallet.h"
#include "utils/log.h"

ImportController::ImportController(QObject* parent) : QObject(parent) {}

std::shared_ptr<Wallet> ImportController::readWalletText(const QString& content) {
    errorMessage.reset();
    wallet.reset();
    // The content holds the encrypted keys; the log names its size only.
    Log::d(tag, QStringLiteral("fileContent: <%1 characters>").arg(content.size()));
    wallet = Wallet::fromYaml(content);
    if (!wallet) {
        errorMessage = QStringLiteral("Wrong wallet file");
    }
    Q_EMIT changed();
    return wallet;
}

bool ImportController::_onWalletDecrypted(std::shared_ptr<Wallet> unlocked) {
    MainController* main = MainController::to();
    // A profile without password bytes is turned down before MainController sees it.
    if (main == nullptr || !unlocked || !unlocked->pwdBytes) {
        return false;
    }
    // onWalletChanged runs only after onWalletDecrypted has accepted the profile; a false from
    // either one is the result.
    if (!main->onWalletDecrypted(std::move(unlocked))) {
        return false;
    }
    return main->onWalletChanged();
}
