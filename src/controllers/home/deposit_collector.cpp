/*
 * Fetches participation codes deposited on a server for the profile's account, redeems them and
 * turns the results into notes for the user. gather lists the events of the server's groups and
 * handles them one after another; tell shows the notes, and collect joins the two. allowed decides
 * whether a run may start from pubKeysOnServerValid, which checkUsersPubKeyOnServer writes on the
 * wallet's account, so that check has to come first. gather dereferences server, wallet and wallet
 * account untested and relies on the caller having made sure of them, as allowed does.
 */
#include "controllers/home/deposit_collector.h"

#include "core/objects/lot_code_from_deposit.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/lot_code_request.h"
#include "core/services/main_controller.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QPointer>

#include <algorithm>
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

DepositCollector::DepositCollector(const AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

Interaction* DepositCollector::_ui() const {
    return context_.ui;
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
    // An unset verdict means that no key check has stored an answer yet; it blocks collecting just
    // like false and differs only in the log line.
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
        // A failed response is stored as false, so collecting stays blocked until a later check
        // succeeds. An exception skips this line and keeps the former verdict.
        account->pubKeysOnServerValid = valid != nullptr && *valid;
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("_checkUsersPubKeyOnServer"), exception);
    }
}

// The outcome's codesTaken flag is not passed on here; a caller that needs it has to run gather
// and tell itself.
QCoro::Task<> DepositCollector::collect(std::shared_ptr<ApiServer> server,
                                        std::shared_ptr<Wallet> wallet) {
    QPointer<DepositCollector> self(this);
    Outcome outcome = co_await gather(std::move(server), std::move(wallet));
    if (self) {
        co_await tell(std::move(outcome.notes));
    }
}

QCoro::Task<DepositCollector::Outcome> DepositCollector::gather(std::shared_ptr<ApiServer> server,
                                                                std::shared_ptr<Wallet> wallet) {
    // Set before the first request, so a run that fails midway also counts as checked.
    server->newKeysChecked = true;
    try {
        co_return co_await _collectDepositedCodes(std::move(server), std::move(wallet));
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("checkForNewKeys"), exception);
    }
    // Reached only after an exception: notes collected up to then are gone with the inner
    // coroutine, and the caller sees a run without results.
    co_return Outcome{};
}

// Takes the notes by value, so they live in the coroutine while the dialogs are open and their
// strings can be moved out. Without a UI port nothing is shown.
QCoro::Task<> DepositCollector::tell(std::vector<Note> notes) {
    QPointer<DepositCollector> self(this);
    for (Note& note : notes) {
        Interaction* ui = _ui();
        if (!self || ui == nullptr) {
            co_return;
        }
        // Each waits for the one before: dialogs opened at once would lie on
        // top of each other, the last one hiding the others.
        co_await ui->showInformation(std::move(note.title), std::move(note.text),
                                     QStringLiteral("OK"));
    }
}

QCoro::Task<DepositCollector::Outcome> DepositCollector::_collectDepositedCodes(
    std::shared_ptr<ApiServer> server, std::shared_ptr<Wallet> wallet) {
    QPointer<DepositCollector> self(this);
    Outcome outcome;
    const std::shared_ptr<Account> own = wallet->walletAccount;
    (void)co_await server->sGroupListRequest(own);
    if (!self) {
        co_return outcome;
    }
    // A copy, because server->groups may be replaced by another request while the loop below is
    // suspended.
    const std::vector<Group> groups = server->groups;
    Log::d(kTag, QStringLiteral("_checkForNewKeys; groups: %1").arg(groups.size()));

    EventList events;
    for (const Group& group : groups) {
        const ServerResponse answer = co_await server->eventsByGroup(own, group, true);
        if (!self) {
            co_return outcome;
        }
        // The pointer form of any_cast gives null for another type instead of throwing, so a group
        // whose answer holds no event list adds nothing and the others still count.
        if (const auto* fetched = std::any_cast<EventList>(&answer.result)) {
            events.insert(events.end(), fetched->begin(), fetched->end());
        }
    }

    for (const std::shared_ptr<VotingEvent>& event : events) {
        // A profile locked meanwhile takes no more codes.
        if (!self || context_.currentWallet() != wallet) {
            break;
        }
        if (!event->lotCodeDeposited) {
            continue;
        }
        if (std::optional<Note> note = co_await _collectDeposit(server, wallet, event)) {
            outcome.codesTaken = outcome.codesTaken || note->newKeys;
            outcome.notes.push_back(std::move(*note));
        }
    }
    // Puts new keys first and keeps the order within both kinds: failure A, new keys B, failure C,
    // new keys D becomes B, D, A, C.
    std::stable_partition(outcome.notes.begin(), outcome.notes.end(),
                          [](const Note& note) { return note.newKeys; });
    co_return outcome;
}

// Handles one event's deposit. The result is empty when an account already exists, the request
// fails, the deposit was marked wrong earlier, or redeeming did not get the keys submitted; a note
// therefore stands for new keys or for a deposit that gave no usable code.
QCoro::Task<std::optional<DepositCollector::Note>> DepositCollector::_collectDeposit(
    std::shared_ptr<ApiServer> server, std::shared_ptr<Wallet> wallet,
    std::shared_ptr<VotingEvent> event) {
    // Tested before the request, so an event that already has an account costs no round trip.
    if (wallet->accountForEvent(*server, event->id, true)) {
        co_return std::nullopt;
    }
    QPointer<DepositCollector> self(this);
    const QString loc = QStringLiteral("_checkForNewKeys");
    ServerResponse answer = co_await HttpController().serverRequestSigned(
        wallet->walletAccount, lotCodeRequest(event->id), server, loc);
    if (!self || !answer.isOk(loc)) {
        co_return std::nullopt;
    }
    Log::d(kTag, kCheckSeparator);
    Log::d(kTag, QStringLiteral("_checkForNewKeys: ") + answer.body.value_or(QString()));

    // A missing body map and an unreadable one both leave this empty and end in the failure note.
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
    const Note failed{QStringLiteral("Fehler"), undecryptableText(event->name), false};
    std::optional<Note> note;
    if (!deposit) {
        note = failed;
    } else if (deposit->wrongCodeAlreadySaved()) {
        // Already marked as wrong, so the user is not told again.
        Log::d(kTag, QStringLiteral("_checkForNewKeys: lotCodeFromDeposit: old wrong lotCode:  ") +
                         redactedCode(deposit->lotCode));
    } else if (!deposit->lotCode || deposit->lotCode->isEmpty()) {
        // Marks the deposit so that a later run can recognise it through wrongCodeAlreadySaved,
        // which is why that test stands before this one.
        deposit->setAsWrong();
        note = failed;
    } else {
        Log::d(kTag, QStringLiteral("_checkForNewKeys: lotCodeFromDeposit: ") +
                         redactedCode(deposit->lotCode));
        const CredentialResponse redeemed =
            co_await wallet->requestCredentialsFromLot(event, *deposit->lotCode, server);
        if (!self) {
            co_return std::nullopt;
        }
        // Only submitted keys give a note, which also sets codesTaken in the caller. Another
        // result stays silent and is not marked as wrong here.
        if (redeemed.keySubmitted == true) {
            note = Note{QStringLiteral("Neue Zugangsschlüssel"), newKeysText(event->name), true};
        }
    }
    Log::d(kTag, kCheckSeparator);
    co_return note;
}
