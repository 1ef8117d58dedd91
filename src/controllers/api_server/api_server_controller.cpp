/*
 * Builds a list of servers to choose from and takes the chosen one from its details request to
 * being the home screen's server. Loading and selection share serverResponse for the busy flag and
 * the error, and updateMe() announces changes. The controller may be destroyed while a request is
 * awaited, so a QPointer to it is tested before its members are used again. A selection ends by
 * popping the screen, or goes on to registration when the server requires it and the wallet's
 * account is not ready there.
 */
#include "controllers/api_server/api_server_controller.h"

#include "controllers/page_requests.h"
#include "core/objects/wallet.h"
#include "core/services/home_screen.h"
#include "core/services/interaction.h"
#include "core/services/main_controller.h"
#include "core/utils/log.h"

#include <QUrl>

#include <exception>

ApiServerController::ApiServerController(const AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

std::shared_ptr<Wallet> ApiServerController::_wallet() const {
    return context_.currentWallet();
}

void ApiServerController::updateMe() {
    Q_EMIT changed();
}

QCoro::Task<bool> ApiServerController::onWillPop() {
    co_return true;
}

QCoro::Task<> ApiServerController::initController() {
    QPointer<ApiServerController> self(this);
    serverResponse.setErrorMessage(std::nullopt);
    co_await _createServerList();
    if (self) {
        updateMe();
    }
}

// Switches busy off at the end without a redraw of its own; initController() announces the
// finished list.
QCoro::Task<> ApiServerController::_createServerList() {
    QPointer<ApiServerController> self(this);
    serverList.clear();
    serverResponse.busy = true;
    updateMe();
    // Stays empty when the request throws, so the merge below then yields just the wallet's
    // servers.
    ServerList offered;
    try {
        offered = co_await ApiServer::createServerListFromAssetUrl();
    } catch (const std::exception& error) {
        // The profile's servers are still worth showing.
        Log::e(tag, QStringLiteral("_createServerList: ") + QString::fromUtf8(error.what()));
    }
    if (!self) {
        co_return;
    }
    const std::shared_ptr<Wallet> wallet = _wallet();
    serverList = mergeServerList(wallet.get(), offered);
    serverResponse.busy = false;
}

ApiServerController::ServerList ApiServerController::mergeServerList(const Wallet* wallet,
                                                                     const ServerList& offered) {
    if (wallet == nullptr) {
        return offered;
    }
    for (const auto& listed : offered) {
        if (listed->shortCode.isEmpty()) {
            continue;
        }
        for (const auto& own : wallet->servers) {
            if (own->url == listed->url) {
                own->shortCode = listed->shortCode;
            }
        }
    }
    // Copies the pointers, not the servers: a change made through the list is a change to the
    // wallet's own entry. With A and B in the wallet and B and C offered, the result is A, B, C.
    ServerList list = wallet->servers;
    for (const auto& listed : offered) {
        if (!wallet->getServerByUrl(listed->url)) {
            list.push_back(listed);
        }
    }
    return list;
}

QString ApiServerController::itemTitle(const ApiServer& server) {
    QString name = server.name();
    QString which = server.shortCode.trimmed();
    if (which.isEmpty()) {
        // A path of "/verein/" becomes "verein"; a bare "/" leaves nothing, and the name then
        // stands without a suffix.
        which = QUrl(server.url).path();
        while (which.startsWith(u'/')) {
            which.remove(0, 1);
        }
        while (which.endsWith(u'/')) {
            which.chop(1);
        }
    }
    if (!which.isEmpty()) {
        name += QStringLiteral(" · ") + which;
    }
    if (server.fromServerList) {
        return name;
    }
    // arg() is applied to the literal alone, so a percent sign in the name cannot be taken for a
    // place marker.
    return name + QStringLiteral("\nAccounts: %1").arg(server.accounts->size());
}

QCoro::Task<> ApiServerController::onServerSelected(std::shared_ptr<ApiServer> server) {
    QPointer<ApiServerController> self(this);
    Log::d(tag, QStringLiteral("onServerSelected()"));
    serverResponse = ServerResponse::busyResponse();
    updateMe();
    try {
        const std::shared_ptr<Wallet> wallet = _wallet();
        // Named, not a ?: inside the co_await: g++ 12 destroys such a
        // temporary twice, and the account would be freed under the profile.
        const std::shared_ptr<Account> own = wallet ? wallet->walletAccount : nullptr;
        // The answer is held in a local until the controller is known to be alive. Without a
        // wallet the request is made with a null account.
        ServerResponse answer = co_await server->requestServerDetails(own);
        if (!self) {
            co_return;
        }
        serverResponse = std::move(answer);
        serverResponse.busy = false;
        // A details answer can pass as a message and still lack what a server
        // must tell (its key, its data): the reading of the details says so in
        // the error, and such a server is no server to work with.
        if (!serverResponse.isOk(tag + QStringLiteral(", onServerSelected")) ||
            serverResponse.errorMessage()) {
            updateMe();
            co_return;
        }
        // Awaited inside the try block, so an exception from the steps after the connection also
        // ends up as the error shown.
        co_await _onServerConnected(server);
    } catch (const std::exception& error) {
        Log::e(tag, QStringLiteral("onServerSelected: ") + QString::fromUtf8(error.what()));
        if (self) {
            serverResponse.busy = false;
            serverResponse.setErrorMessage(QString::fromUtf8(error.what()));
            updateMe();
        }
    }
}

QCoro::Task<> ApiServerController::_onServerConnected(std::shared_ptr<ApiServer> server) {
    // The accounts are loaded first, so that the home screen takes over a server that already has
    // them.
    server->loadAccountsFromWallet(context_.currentWallet());
    if (HomeScreen* home = context_.home) {
        home->takeServer(server);
    } else {
        Log::w(tag, QStringLiteral("onServerSelected: no home screen to take the server"));
    }
    updateMe();

    Interaction* ui = context_.ui;
    if (ui == nullptr) {
        Log::w(tag, QStringLiteral("onServerSelected: no screen to go on from"));
        co_return;
    }
    if (!server->registrationRequired()) {
        ui->pop();
        co_return;
    }
    const std::shared_ptr<Wallet> wallet = _wallet();
    const std::shared_ptr<Account> own = wallet ? wallet->walletAccount : nullptr;
    // Registration is skipped only when the account has a non-empty user id and its public keys
    // are marked valid on the server; if either is lacking, the registration screen follows.
    if (own && own->userId && !own->userId->isEmpty() && own->pubKeysOnServerValid == true) {
        ui->pop();
        co_return;
    }
    QPointer<ApiServerController> self(this);
    (void)co_await ui->push(std::make_shared<ServerUserManagerPageRequest>(server));
    // Whichever way the registration screen was left, the home screen starts
    // afresh. A controller gone meanwhile means its screen, and the stack it
    // stood on, has been done away with already.
    if (self) {
        ui->replaceWithHome();
    }
}
