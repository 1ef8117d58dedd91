#include "controllers/server_user_manager/server_user_manager_controller.h"

#include "controllers/home/index_controller.h"
#include "controllers/home/new_home_screen.h"
#include "controllers/page_requests.h"
#include "core/controller/interaction.h"
#include "core/controller/main_controller.h"
#include "core/objects/wallet.h"
#include "core/utils/log.h"

#include <QPointer>

#include <exception>

ServerUserManagerController::ServerUserManagerController(QObject* parent) : QObject(parent) {}

void ServerUserManagerController::updateMe() {
    Q_EMIT changed();
}

void ServerUserManagerController::initController(std::shared_ptr<ApiServer> server) {
    Log::d(tag, QStringLiteral("initController"));
    apiServer = std::move(server);
    participantIdText.clear();
    verificationCodeText.clear();
}

bool ServerUserManagerController::allowManualRegister() const {
    return participantIdText.size() >= 8 && verificationCodeText.size() >= 8;
}

QCoro::Task<> ServerUserManagerController::onManualRegistration() {
    Log::d(tag, QStringLiteral("onManualSubmit()"));
    MainController* main = MainController::to();
    if (main == nullptr || !main->wallet || !main->wallet->walletAccount || !apiServer) {
        serverResponse = ServerResponse{};
        serverResponse.setErrorMessage(QStringLiteral("Wallet not encrypted"));
        updateMe();
        co_return;
    }
    serverResponse = ServerResponse::busyResponse();
    updateMe();
    const std::shared_ptr<Account> account = main->wallet->walletAccount;
    account->credential = verificationCodeText;
    account->userId = participantIdText;
    QPointer<ServerUserManagerController> self(this);
    const std::shared_ptr<ApiServer> server = apiServer;
    ServerResponse answer = co_await account->submitIdToServer(server);
    const bool accepted = answer.isOk(QStringLiteral("onManualRegistration"));
    if (accepted) {
        if (MainController* current = MainController::to()) {
            current->onWalletChanged(true);
        }
        account->pubKeysOnServerValid = true;
    } else {
        // An id the server did not accept must not reach the profile with
        // its next save; the fields keep what was typed for a correction.
        account->credential.reset();
        account->userId.reset();
    }
    if (!self) {
        co_return;
    }
    serverResponse = std::move(answer);
    serverResponse.busy = false;
    if (accepted) {
        registered = true;
        if (IndexController* home = IndexController::to()) {
            home->updateMe();
        }
    }
    updateMe();
}

QCoro::Task<> ServerUserManagerController::onGoToServerUserManagerPage() {
    Interaction* ui = Interaction::current();
    if (ui == nullptr || !apiServer) {
        Log::w(tag, QStringLiteral("onGoToServerUserManagerPage: no screen or no server"));
        co_return;
    }
    try {
        (void)co_await ui->push(std::make_shared<KeyManagerPageRequest>(apiServer));
    } catch (const std::exception& exception) {
        Log::e(tag, QStringLiteral("onGoToServerUserManagerPage: ") +
                        QString::fromUtf8(exception.what()));
    }
}

void ServerUserManagerController::goToIndexPage() {
    showNewHomeScreen();
}
