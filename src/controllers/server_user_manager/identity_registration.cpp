#include "controllers/server_user_manager/identity_registration.h"

#include "core/objects/wallet.h"
#include "core/services/interaction.h"
#include "core/services/main_controller.h"
#include "core/utils/log.h"

namespace {

const QString kTag = QStringLiteral("IdentityRegistration");

// Stores the current profile; while that fails, asks whether to try again.
QCoro::Task<bool> storeProfile(const AppContext& context, QString host) {
    while (true) {
        // Looked up anew: the program may have moved on while the user decided.
        MainController* main = context.main;
        if (main != nullptr && main->onWalletChanged(true)) {
            co_return true;
        }
        Log::w(kTag, QStringLiteral("the server took the keys, the profile was not stored"));
        Interaction* ui = context.ui;
        if (ui == nullptr || main == nullptr) {
            co_return false;
        }
        const bool again = co_await ui->confirm(
            QStringLiteral("Benutzerprofil nicht gespeichert"),
            profileNotStoredText(host) + QStringLiteral("\n\nSoll es erneut gespeichert werden?"),
            QStringLiteral("Erneut speichern"), QStringLiteral("Abbrechen"));
        if (!again) {
            co_return false;
        }
    }
}

}  // namespace

QString profileNotStoredText(const QString& host) {
    return QStringLiteral("Der Server ") + host +
           QStringLiteral(
               " hat die Schlüssel Deines Benutzerprofils angenommen, aber das "
               "Benutzerprofil konnte nicht gespeichert werden. Das gespeicherte "
               "Benutzerprofil enthält die Teilnehmerkennung für diesen Server "
               "daher nicht.");
}

QCoro::Task<IdentityRegistration> registerOwnIdentity(const AppContext& context,
                                                      std::shared_ptr<ApiServer> server,
                                                      QString participantId,
                                                      std::optional<QString> credential,
                                                      QString location) {
    IdentityRegistration outcome;
    const std::shared_ptr<Wallet> wallet = context.currentWallet();
    const std::shared_ptr<Account> account = wallet ? wallet->walletAccount : nullptr;
    if (!account || !server) {
        outcome.answer.setErrorMessage(QStringLiteral("Wallet not encrypted"));
        co_return outcome;
    }
    // A refusal leaves the profile as it was: the id of an earlier
    // registration must survive a failed attempt, and its next save.
    const std::optional<QString> previousUserId = account->userId;
    const std::optional<QString> previousCredential = account->credential;
    account->credential = std::move(credential);
    account->userId = std::move(participantId);
    outcome.answer = co_await account->submitIdToServer(server);
    outcome.accepted = outcome.answer.isOk(location);
    if (!outcome.accepted) {
        account->userId = previousUserId;
        account->credential = previousCredential;
        co_return outcome;
    }
    account->pubKeysOnServerValid = true;
    outcome.stored = co_await storeProfile(context, server->host());
    if (!outcome.stored) {
        // The id stays in memory: any later save of the profile stores it.
        outcome.answer.setErrorMessage(profileNotStoredText(server->host()));
    }
    co_return outcome;
}
