/*
 * Holds what the user typed for a manual registration and sends it to the server. initController
 * stores the server and empties both entries; onManualRegistration copies them into the wallet's
 * account, submits that account and keeps the answer in serverResponse, emitting changed when the
 * busy state begins and again when the answer is in.
 */
#include "ui/server_user_manager/server_user_manager_controller.h"

#include "controller/main_controller.h"
#include "objects/wallet.h"
#include "utils/log.h"

#include <QPointer>

ServerUserManagerController::ServerUserManagerController(QObject* parent) : QObject(parent) {}

void ServerUserManagerController::initController(std::shared_ptr<ApiServer> server) {
    Log::d(tag, QStringLiteral("initController"));
    apiServer = std::move(server);
    participantIdText.clear();
    verificationCodeText.clear();
}

bool ServerUserManagerController::allowManualRegister() const {
    // Sizes count UTF-16 units, untrimmed: an id of 8 with a code of 7 gives false.
    return participantIdText.size() >= 8 && verificationCodeText.size() >= 8;
}

QCoro::Task<> ServerUserManagerController::onManualRegistration() {
    Log::d(tag, QStringLiteral("onManualSubmit()"));
    MainController* main = MainController::to();
    if (main == nullptr || !main->wallet || !main->wallet->walletAccount || !apiServer) {
        serverResponse = ServerResponse{};
        serverResponse.setErrorMessage(QStringLiteral("Wallet not encrypted"));
        co_return;
    }
    serverResponse = ServerResponse::busyResponse();
    Q_EMIT changed();
    const std::shared_ptr<Account> account = main->wallet->walletAccount;
    account->credential = verificationCodeText;
    account->userId = participantIdText;
    QPointer<ServerUserManagerController> self(this);
    ServerResponse answer = co_await account->submitIdToServer(apiServer);
    // The controller can be destroyed during the wait, so no member may be touched before this
    // check.
    if (!self) {
        co_return;
    }
    serverResponse = std::move(answer);
    if (serverResponse.isOk(QStringLiteral("onManualRegistration"))) {
        main->onWalletChanged(true);
        account->pubKeysOnServerValid = true;
        registered = true;
    }
    Q_EMIT changed();
}
