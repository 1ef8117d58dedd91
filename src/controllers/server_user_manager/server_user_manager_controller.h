#pragma once
// The registration screen's controller: registers the profile's own account
// on a server by hand, with a participant id and a verification code obtained
// elsewhere, or leads on to the automatic verification.

#include "core/objects/api_server.h"
#include "core/protocol/server_response.h"
#include "core/services/app_context.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

struct IdentityRegistration;

class ServerUserManagerController : public QObject {
    Q_OBJECT
public:
    explicit ServerUserManagerController(const AppContext& context, QObject* parent = nullptr);

    const QString tag = QStringLiteral("ServerUserManagerController");

    std::shared_ptr<ApiServer> apiServer;
    ServerResponse serverResponse;
    QString participantIdText;
    QString verificationCodeText;
    bool registered = false;

    void initController(std::shared_ptr<ApiServer> server);
    // Both entries hold at least eight characters.
    [[nodiscard]] bool allowManualRegister() const;
    // Submits the own account's keys with the entries; `registered` tells the
    // outcome, `serverResponse` the error.
    QCoro::Task<> onManualRegistration();
    // Opens the verification screen for the server on top.
    QCoro::Task<> onGoToServerUserManagerPage();
    // A new home screen in place of every open screen.
    void goToIndexPage();
    void updateMe();

Q_SIGNALS:
    void changed();

private:
    void _takeRegistration(IdentityRegistration outcome);
    const AppContext& context_;
};
