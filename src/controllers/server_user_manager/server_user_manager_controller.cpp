/*
 * Registers the profile's own account on a server from two typed entries, or opens the
 * verification screen for that server on top. initController comes first, as it sets the server
 * and clears the entries. A registration emits changed twice: once when serverResponse turns busy,
 * and again when _takeRegistration has stored the outcome.
 */
#include "controllers/server_user_manager/server_user_manager_controller.h"

#include "controllers/page_requests.h"
#include "controllers/server_user_manager/identity_registration.h"
#include "core/services/home_screen.h"
#include "core/services/interaction.h"
#include "core/services/owned_task.h"
#include "core/utils/log.h"

#include <exception>

ServerUserManagerController::ServerUserManagerController(const AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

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
    // Lengths are counted as typed, without trimming: seven characters in either entry give false,
    // eight in both give true.
    return participantIdText.size() >= 8 && verificationCodeText.size() >= 8;
}

QCoro::Task<> ServerUserManagerController::onManualRegistration() {
    Log::d(tag, QStringLiteral("onManualSubmit()"));
    serverResponse = ServerResponse::busyResponse();
    updateMe();
    // The fields keep what was typed, for a correction after a refusal.
    return forOwner(
        this, tag,
        registerOwnIdentity(context_, apiServer, participantIdText, verificationCodeText,
                            QStringLiteral("onManualRegistration")),
        &ServerUserManagerController::_takeRegistration);
}

void ServerUserManagerController::_takeRegistration(IdentityRegistration outcome) {
    serverResponse = std::move(outcome.answer);
    // The answer has just replaced the busy response; clearing the flag here ends the busy state
    // whatever the answer carried.
    serverResponse.busy = false;
    registered = outcome.done();
    // The home screen is redrawn on accepted alone, while registered follows done().
    if (outcome.accepted) {
        if (HomeScreen* home = context_.home) {
            home->redraw();
        }
    }
    updateMe();
}

QCoro::Task<> ServerUserManagerController::onGoToServerUserManagerPage() {
    Interaction* ui = context_.ui;
    if (ui == nullptr || !apiServer) {
        Log::w(tag, QStringLiteral("onGoToServerUserManagerPage: no screen or no server"));
        co_return;
    }
    // An exception from the opened page ends in the log, so whoever awaits this task sees it
    // finish normally.
    try {
        (void)co_await ui->push(std::make_shared<KeyManagerPageRequest>(apiServer));
    } catch (const std::exception& exception) {
        Log::e(tag, QStringLiteral("onGoToServerUserManagerPage: ") +
                        QString::fromUtf8(exception.what()));
    }
}

void ServerUserManagerController::goToIndexPage() {
    context_.showNewHomeScreen();
}
