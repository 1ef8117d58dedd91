/*
 * Turns the text of a code field into an Outcome: the server and event it names, the account for
 * that event, and the screen to open or the error to show. redeem reads the field, refreshes the
 * server's data, looks up or creates the account, then chooses the screen. The Outcome is filled
 * along the way, so an early return hands back what is known so far, with no screen. The object
 * may be destroyed during a co_await, so a QPointer to it is tested before its members are used
 * again.
 */
#include "controllers/home/code_redemption.h"

#include "controllers/home/deposit_collector.h"
#include "controllers/home/short_code_controller.h"
#include "core/objects/wallet.h"
#include "core/services/main_controller.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace {

// The code field is the home screen's; its log lines carry the screen's tag.
const QString kTag = QStringLiteral("IndexController");

ServerResponse failedResponse(const QString& error) {
    ServerResponse response;
    response.setErrorMessage(error);
    return response;
}

}  // namespace

CodeRedemption::CodeRedemption(const AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

Interaction* CodeRedemption::_ui() const {
    return context_.ui;
}

QCoro::Task<CodeRedemption::Outcome> CodeRedemption::redeem(ShortCodeController* codeField) {
    QPointer<CodeRedemption> self(this);
    const QPointer<ShortCodeController> codes(codeField);
    Outcome outcome;
    if (!codes) {
        co_return outcome;
    }
    Log::d(kTag, QStringLiteral("onShortCodeSubmit; shortCodeTextController.text: ") +
                     redactedCode(codes->shortCodeTextController));

    std::optional<ErrorMessage> unreadable = co_await codes->getShortCutEnvironment();
    if (!self) {
        co_return outcome;
    }
    // If the field is destroyed during the wait without an error being reported, the outcome has
    // neither error nor screen.
    if (unreadable || !codes) {
        Log::w(kTag, QStringLiteral("onShortCodeSubmit_: currentServer==null or event== null"));
        outcome.error = std::move(unreadable);
        co_return outcome;
    }
    Q_EMIT codeEvaluated();
    // Copied out before the next co_await: the field may be edited or destroyed while the server
    // answers, and this run must keep to the code it started with.
    const std::shared_ptr<ApiServer> server = codes->currentServer;
    const std::shared_ptr<VotingEvent> event = codes->event;
    const QString lotCode = codes->shortCode.lotCode;
    outcome.server = server;
    outcome.event = event;

    // Failures are logged or dropped inside, so the redemption goes on with whatever the server
    // object already holds.
    co_await requestServerData(server);
    if (!self) {
        co_return outcome;
    }
    const std::shared_ptr<Wallet> wallet = context_.currentWallet();
    if (!wallet) {  // locked while the server answered
        co_return outcome;
    }

    if (event) {
        std::shared_ptr<Account> account = wallet->accountForEvent(*server, event->id, true);
        if (account && !lotCode.isEmpty()) {
            Log::w(kTag, QStringLiteral("onShortCodeSubmit -> valid account exists"));
            Interaction* ui = _ui();
            // A different code at most brings up the dialog. Either way the existing account is
            // kept and decides the screen.
            if (account->compareLotCode(lotCode)) {
                Log::d(kTag, QStringLiteral("onShortCodeSubmit -> same LotCode submitted"));
            } else if (ui != nullptr) {
                co_await ui->showInformation(
                    QStringLiteral("Zugangsdaten für das Event '") + event->name +
                        QStringLiteral("' bereits vorhanden"),
                    QStringLiteral("Du besitzt bereits gültige Zugangsdaten für das Event.\n\n"
                                   "Dieser Zugangscode wird daher NICHT eingelöst"),
                    QStringLiteral("ok"));
                if (!self) {
                    co_return outcome;
                }
            }
        } else if (!account && !lotCode.isEmpty()) {
            CredentialResponse redeemed =
                co_await wallet->requestCredentialsFromLot(event, lotCode, server);
            if (!self) {
                co_return outcome;
            }
            account = redeemed.account;
            // The first step that failed supplies the error: with the credential received but the
            // keys not submitted, that is keyResponse, or the fixed text when there is none.
            if (redeemed.credentialReceived != true) {
                outcome.error = ErrorMessage(redeemed.lotResponse.value_or(
                    failedResponse(QStringLiteral("The code was not redeemed"))));
            } else if (redeemed.keySubmitted != true) {
                outcome.error = ErrorMessage(redeemed.keyResponse.value_or(
                    failedResponse(QStringLiteral("The keys were not submitted"))));
            }
        }
        outcome.account = account;
    }
    if (outcome.error) {
        outcome.refused = true;
        co_return outcome;
    }
    // Set before the screen is chosen, because _chooseScreen can still fail: the outcome then
    // carries codeTaken and an error, with refused false.
    outcome.codeTaken = true;
    _chooseScreen(outcome);
    co_return outcome;
}

// Without an account a server is enough: with an event its sign-in opens, without one the event
// list. What remains, an account that is not valid or no server at all, becomes an error.
void CodeRedemption::_chooseScreen(Outcome& outcome) {
    if (outcome.account && outcome.account->isValidAccount()) {
        outcome.screen = Screen::votingList;
        return;
    }
    if (!outcome.account && outcome.server) {
        outcome.screen = outcome.event ? Screen::eventLot : Screen::eventList;
        return;
    }
    Log::w(kTag, QStringLiteral("onShortCodeSubmit; account==null or account is invalid"));
    outcome.error =
        ErrorMessage(failedResponse(QStringLiteral("Fatal: account==null or account is invalid")));
}

QCoro::Task<> CodeRedemption::requestServerData(std::shared_ptr<ApiServer> server) {
    if (!server) {
        co_return;
    }
    QPointer<CodeRedemption> self(this);
    Log::d(kTag, QStringLiteral("_connectToServer; url: ") + redactedUrl(server->url));
    const std::shared_ptr<Wallet> wallet = context_.currentWallet();
    // Named before the co_await: g++ 12 destroys a ?: temporary inside a
    // co_await expression twice.
    const std::shared_ptr<Account> ownAccount = wallet ? wallet->walletAccount : nullptr;
    try {
        const ServerResponse answer = co_await server->requestServerDetails(ownAccount);
        if (!self || answer.errorMessage() || answer.signatureFailed) {
            co_return;
        }
        if (wallet && wallet->pwdBytes) {
            server->decryptAccountsUserId(*wallet->pwdBytes);
        }
        // Calling an empty std::function throws, hence the test. The wallet is asked for again
        // below because the profile may have been locked during the request; a null server or
        // wallet ends the key check at once.
        const std::shared_ptr<ApiServer> working = workingServer ? workingServer() : nullptr;
        co_await DepositCollector::checkUsersPubKeyOnServer(working, context_.currentWallet());
    } catch (const std::exception& exception) {
        Log::e(kTag, QStringLiteral("_requestServerData: ") + QString::fromUtf8(exception.what()));
    }
}
