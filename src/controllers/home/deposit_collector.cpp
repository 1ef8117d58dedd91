#include "controllers/home/deposit_collector.h"

#include "core/controller/main_controller.h"
#include "core/objects/lot_code_from_deposit.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/lot_code_request.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QPointer>

#include <any>
#include <exception>
#include <utility>
#include <variant>
#include <vector>

namespace {

// Collecting is the home screen's; its log lines carry the screen's tag.
const QString kTag = QStringLiteral("IndexController");
const QString kCheckSeparator =
    QStringLiteral("_checkForNewKeys -----------------------------------------------------");

QString checkText(const PubKeyCheck& result) {
    if (const bool* valid = std::get_if<bool>(&result)) {
        return *valid ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (const auto* failed = std::get_if<ServerResponse>(&result)) {
        return failed->errorMessage().value_or(QStringLiteral("failed"));
    }
    return QStringLiteral("null");
}

void logFailure(const QString& loc, const std::exception& exception) {
    Log::e(kTag, loc + QStringLiteral(": ") + QString::fromUtf8(exception.what()));
}

std::shared_ptr<Wallet> currentWallet() {
    MainController* main = MainController::to();
    return main != nullptr ? main->wallet : nullptr;
}

QString undecryptableText(const QString& eventName) {
    return QStringLiteral("Du hast für die Veranstaltung \"") + eventName +
           QStringLiteral(
               "\" Schlüssel erhalten, diese konnten jedoch nicht entschlüsselt werden.");
}

QString newKeysText(const QString& eventName) {
    return QStringLiteral("Du hast für die Veranstaltung \"") + eventName +
           QStringLiteral(
               "\" neue Schlüssel erhalten und kannst an dieser teilnehmen, sobald die "
               "Veranstaltung gestartet wird");
}

}  // namespace

DepositCollector::DepositCollector(Interaction* interaction, QObject* parent)
    : QObject(parent), interaction_(interaction) {}

Interaction* DepositCollector::_ui() const {
    return interaction_ != nullptr ? interaction_ : Interaction::current();
}

bool DepositCollector::allowed(const std::shared_ptr<ApiServer>& server,
                               const std::shared_ptr<Wallet>& wallet) {
    if (!server) {
        Log::w(kTag, QStringLiteral("checkForNewKeys: Not checked; server == null"));
        return false;
    }
    if (server->url.isEmpty()) {
        Log::w(kTag, QStringLiteral("checkForNewKeys: Not checked; server url: ") +
                         redactedUrl(server->url));
        return false;
    }
    if (!wallet || !wallet->walletAccount || !wallet->walletAccount->pubKeysOnServerValid) {
        Log::w(kTag, QStringLiteral("checkForNewKeys: Not checked; pubKeysOnServerValid == null"));
        return false;
    }
    if (!*wallet->walletAccount->pubKeysOnServerValid) {
        Log::w(kTag, QStringLiteral("checkForNewKeys: Not checked; pubKeysOnServerValid != true"));
        return false;
    }
    return true;
}

QCoro::Task<> DepositCollector::checkUsersPubKeyOnServer(std::shared_ptr<ApiServer> server,
                                                         std::shared_ptr<Wallet> wallet) {
    if (!server || !wallet || !wallet->walletAccount) {
        co_return;
    }
    const std::shared_ptr<Account> account = wallet->walletAccount;
    try {
        const PubKeyCheck result = co_await account->checkUsersPubKeyOnServer(server);
        Log::d(kTag, QStringLiteral("_checkUsersPubKeyOnServer; result:") + checkText(result));
        // The answer belongs to the account asked about, whatever became of the screen.
        const bool* valid = std::get_if<bool>(&result);
        account->pubKeysOnServerValid = valid != nullptr && *valid;
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("_checkUsersPubKeyOnServer"), exception);
    }
}

QCoro::Task<> DepositCollector::collect(std::shared_ptr<ApiServer> server,
                                        std::shared_ptr<Wallet> wallet) {
    server->newKeysChecked = true;
    try {
        co_await _collectDepositedCodes(std::move(server), std::move(wallet));
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("checkForNewKeys"), exception);
    }
}

QCoro::Task<> DepositCollector::_collectDepositedCodes(std::shared_ptr<ApiServer> server,
                                                       std::shared_ptr<Wallet> wallet) {
    QPointer<DepositCollector> self(this);
    const std::shared_ptr<Account> own = wallet->walletAccount;
    (void)co_await server->sGroupListRequest(own);
    if (!self) {
        co_return;
    }
    const std::vector<Group> groups = server->groups;
    Log::d(kTag, QStringLiteral("_checkForNewKeys; groups: %1").arg(groups.size()));

    EventList events;
    for (const Group& group : groups) {
        const ServerResponse answer = co_await server->eventsByGroup(own, group, true);
        if (!self) {
            co_return;
        }
        if (const auto* fetched = std::any_cast<EventList>(&answer.result)) {
            events.insert(events.end(), fetched->begin(), fetched->end());
        }
    }

    for (const std::shared_ptr<VotingEvent>& event : events) {
        // A profile locked meanwhile takes no more codes.
        if (!self || currentWallet() != wallet) {
            co_return;
        }
        if (event->lotCodeDeposited) {
            co_await _collectDeposit(server, wallet, event);
        }
    }
}

QCoro::Task<> DepositCollector::_collectDeposit(std::shared_ptr<ApiServer> server,
                                                std::shared_ptr<Wallet> wallet,
                                                std::shared_ptr<VotingEvent> event) {
    if (wallet->accountForEvent(*server, event->id, true)) {
        co_return;
    }
    QPointer<DepositCollector> self(this);
    const QString loc = QStringLiteral("_checkForNewKeys");
    ServerResponse answer = co_await HttpController().serverRequestSigned(
        wallet->walletAccount, lotCodeRequest(event->id), server, loc);
    if (!self || !answer.isOk(loc)) {
        co_return;
    }
    Log::d(kTag, kCheckSeparator);
    Log::d(kTag, QStringLiteral("_checkForNewKeys: ") + answer.body.value_or(QString()));

    std::optional<LotCodeFromDeposit> deposit;
    if (answer.bodyMap) {
        Result<LotCodeFromDeposit> read =
            LotCodeFromDeposit::fromMap(*answer.bodyMap, *event, server, wallet);
        if (read) {
            deposit = std::move(read).value();
        } else {
            Log::w(kTag, QStringLiteral("_checkForNewKeys: ") + read.error());
        }
    }
    Interaction* ui = _ui();
    if (!deposit) {
        if (ui != nullptr) {
            ui->showInformationLater(QStringLiteral("Fehler"), undecryptableText(event->name));
        }
    } else if (deposit->wrongCodeAlreadySaved()) {
        Log::d(kTag, QStringLiteral("_checkForNewKeys: lotCodeFromDeposit: old wrong lotCode:  ") +
                         redactedCode(deposit->lotCode));
    } else if (!deposit->lotCode || deposit->lotCode->isEmpty()) {
        deposit->setAsWrong();
        if (ui != nullptr) {
            ui->showInformationLater(QStringLiteral("Fehler"), undecryptableText(event->name));
        }
    } else {
        Log::d(kTag, QStringLiteral("_checkForNewKeys: lotCodeFromDeposit: ") +
                         redactedCode(deposit->lotCode));
        const CredentialResponse redeemed =
            co_await wallet->requestCredentialsFromLot(event, *deposit->lotCode, server);
        if (!self) {
            co_return;
        }
        ui = _ui();
        if (redeemed.keySubmitted == true && ui != nullptr) {
            ui->showInformationLater(QStringLiteral("Neue Zugangsschlüssel"),
                                     newKeysText(event->name));
        }
    }
    Log::d(kTag, kCheckSeparator);
}
