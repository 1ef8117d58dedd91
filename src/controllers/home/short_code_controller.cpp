/*
 * Resolves the text of the code field to a server and, when the code names one, to an event.
 * getShortCutEnvironment() clears the previous outcome, takes the wallet and turns exceptions into
 * error messages. _evaluate() does the lookup, with _takeServer() settling which server object is
 * used. The results stay in the public fields, while the returned optional carries only a failure.
 * The controller can be destroyed during a wait, so a QPointer is checked after a wait before
 * members are touched.
 */
#include "controllers/home/short_code_controller.h"

#include "core/crypt/s_util.h"
#include "core/services/app_context.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QPointer>

#include <exception>

// The lambda keeps a reference to `context`, which must therefore outlive the controller; the
// wallet is looked up anew at each evaluation.
ShortCodeController::ShortCodeController(const AppContext& context, QObject* parent)
    : ShortCodeController([&context] { return context.currentWallet(); },
                          &ApiServer::createServerListFromAssetUrl, parent) {}

ShortCodeController::ShortCodeController(WalletSource wallet, ServerListSource serverList,
                                         QObject* parent)
    : QObject(parent), wallet_(std::move(wallet)), serverList_(std::move(serverList)) {}

// Leaves the error in `response` too, so that the field and the returned message agree.
ErrorMessage ShortCodeController::_fail(const QString& error) {
    response.setErrorMessage(error);
    return ErrorMessage(response);
}

QCoro::Task<std::optional<ErrorMessage>> ShortCodeController::getShortCutEnvironment() {
    Log::d(tag, QStringLiteral("------------ getShortCutEnvironment ------------"));
    response = ServerResponse{};
    response.id = SUtil::createUuid();
    // What an earlier code named must not pass for what this one names.
    currentServer.reset();
    event.reset();
    const std::shared_ptr<Wallet> wallet = wallet_();
    if (!wallet) {
        co_return _fail(QStringLiteral("Wallet not encrypted"));
    }
    QPointer<ShortCodeController> self(this);
    try {
        std::optional<ErrorMessage> error = co_await _evaluate(wallet);
        co_return error;
    } catch (const std::exception& exception) {
        const QString text = QString::fromUtf8(exception.what());
        // `tag` and `response` are members, so a destroyed controller can neither log nor report
        // the failure.
        if (!self) {
            co_return std::nullopt;
        }
        Log::e(tag, QStringLiteral("_createServerList error: ") + text +
                        QStringLiteral(", stack: (none)"));
        co_return _fail(text);
    }
}

QCoro::Task<std::optional<ErrorMessage>> ShortCodeController::_evaluate(
    std::shared_ptr<Wallet> wallet) {
    QPointer<ShortCodeController> self(this);
    shortCode = ShortCode(shortCodeTextController);
    // Checked before the search, because an empty code would match an entry whose own short code
    // is empty.
    if (shortCode.serverCode.isEmpty()) {
        Log::e(tag, QStringLiteral("getShortCutEnvironment: serverCode==null => return"));
        co_return _fail(QStringLiteral("Invalid Shortcode"));
    }

    const std::vector<std::shared_ptr<ApiServer>> servers = co_await serverList_();
    if (!self) {
        co_return std::nullopt;
    }
    for (const auto& entry : servers) {
        // Only the entry's side is lowered, so the match relies on serverCode being lower case: an
        // entry "Ab" matches "ab". The first match wins.
        if (entry->shortCode.toLower() == shortCode.serverCode) {
            _takeServer(entry, *wallet);
            break;
        }
    }
    if (!currentServer) {
        Log::e(tag, QStringLiteral("getShortCutEnvironment: currentServer==null => return"));
        co_return _fail(QStringLiteral("Invalid Shortcode. Could not determine Server"));
    }

    if (shortCode.eventCode.isEmpty()) {
        co_return std::nullopt;
    }
    // The server finds an event by its reference when the id is quoted.
    auto named = std::make_shared<VotingEvent>(QStringLiteral("'") + shortCode.eventCode +
                                               QStringLiteral("'"));
    // Held in a local until the check below, as `response` may no longer exist when the request
    // returns.
    ServerResponse answer =
        co_await named->sEventDetailsRequest(currentServer, wallet->walletAccount);
    if (!self) {
        co_return std::nullopt;
    }
    response = std::move(answer);
    if (!response.isOk(QStringLiteral("getShortCutEnvironment_sEventDetailsRequest"))) {
        co_return ErrorMessage(response);
    }
    // Published only after a good answer; after a refusal `event` stays null while `response`
    // holds the reason.
    event = std::move(named);
    co_return std::nullopt;
}

void ShortCodeController::_takeServer(const std::shared_ptr<ApiServer>& entry,
                                      const Wallet& wallet) {
    // A server the wallet returns for this URL takes precedence over the entry of the list.
    if (auto known = wallet.getServerByUrl(entry->url)) {
        known->loadAccountsFromWallet(wallet_());
        currentServer = std::move(known);
    } else {
        currentServer = entry;
    }
    serverDetailsRequest = entry->requestServerDetails(wallet.walletAccount);
    entry->loadAccountsFromWallet(wallet_());
    Log::d(QStringLiteral("ApiServer"), QStringLiteral("ShortCode: ") + entry->shortCode);
    Log::d(QStringLiteral("ApiServer"), QStringLiteral("currSrvUrl: ") + redactedUrl(entry->url));
}
