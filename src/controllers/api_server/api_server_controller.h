#pragma once
// The server selection screen's controller: lists the profile's servers and
// the offered ones it does not hold yet, fetches the chosen server's details
// and keys, makes it the home screen's server, and leads back home or on to
// the registration of the profile's identity there.

#include "core/objects/api_server.h"
#include "core/protocol/server_response.h"
#include "core/services/app_context.h"
#include "core/services/main_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

class Wallet;

class ApiServerController : public QObject {
    Q_OBJECT
public:
    using ServerList = std::vector<std::shared_ptr<ApiServer>>;

    // Works on the context's MainController.
    explicit ApiServerController(const AppContext& context, QObject* parent = nullptr);

    const QString tag = QStringLiteral("ApiServerController");

    // The servers shown, in display order.
    ServerList serverList;
    // Its busy flag covers the screen; its error goes to the error bar.
    ServerResponse serverResponse;

    [[nodiscard]] MainController* mainController() const { return context_.main; }

    // Clears the error and makes the list.
    QCoro::Task<> initController();
    QCoro::Task<> _createServerList();
    // The tap on a list item. Resumes when this screen has been left (or the
    // request failed and the user stays).
    QCoro::Task<> onServerSelected(std::shared_ptr<ApiServer> server);
    // The back action is always allowed.
    [[nodiscard]] QCoro::Task<bool> onWillPop();
    void updateMe();

    // The profile's servers in its order, then each offered server whose URL
    // the profile does not hold. On the way the profile's servers take the
    // short codes of offered servers with the same URL (an empty one erases
    // nothing); they reach the profile text when it is next stored.
    [[nodiscard]] static ServerList mergeServerList(const Wallet* wallet,
                                                    const ServerList& offered);
    // The item title: the host, with the server's short code after " · " (or,
    // without one, its address path), since several servers may share a
    // host; for the profile's servers a second line "Accounts: " and the
    // number of its accounts there.
    [[nodiscard]] static QString itemTitle(const ApiServer& server);

Q_SIGNALS:
    // updateMe: the screen redraws from this state.
    void changed();

private:
    [[nodiscard]] std::shared_ptr<Wallet> _wallet() const;
    // Makes the server the home screen's and decides where to go next.
    QCoro::Task<> _onServerConnected(std::shared_ptr<ApiServer> server);

    const AppContext& context_;
};
