#include "controllers/home/index_controller.h"

#include "controllers/page_requests.h"
#include "core/controller/controller_registry.h"
#include "core/controller/main_controller.h"
#include "core/crypt/s_util.h"
#include "core/objects/lot_code_from_deposit.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/lot_code_request.h"
#include "core/utils/log.h"

#include <QTimer>

#include <exception>
#include <utility>
#include <variant>

namespace {

// For the log lines of coroutines whose controller may be gone.
const QString kTag = QStringLiteral("IndexController");
const QString kCheckSeparator =
    QStringLiteral("_checkForNewKeys -----------------------------------------------------");

// Codes and the code field's text never reach the log, only their length.
QString redacted(const std::optional<QString>& code) {
    if (!code) {
        return QStringLiteral("null");
    }
    return QStringLiteral("[redacted, %1 characters]").arg(code->size());
}

QString flagText(const std::optional<bool>& flag) {
    if (!flag) {
        return QStringLiteral("null");
    }
    return *flag ? QStringLiteral("true") : QStringLiteral("false");
}

QString checkText(const PubKeyCheck& result) {
    if (const bool* valid = std::get_if<bool>(&result)) {
        return flagText(*valid);
    }
    if (const auto* failed = std::get_if<ServerResponse>(&result)) {
        return failed->errorMessage().value_or(QStringLiteral("failed"));
    }
    return QStringLiteral("null");
}

std::shared_ptr<Wallet> walletOf(const std::any& result) {
    if (const auto* wallet = std::any_cast<std::shared_ptr<Wallet>>(&result)) {
        return *wallet;
    }
    return nullptr;
}

QString resultText(const std::any& result) {
    if (!result.has_value()) {
        return QStringLiteral("null");
    }
    if (const auto* flag = std::any_cast<bool>(&result)) {
        return flagText(*flag);
    }
    if (walletOf(result)) {
        return QStringLiteral("Wallet");
    }
    return QStringLiteral("(result)");
}

void logFailure(const QString& loc, const std::exception& exception) {
    Log::e(kTag, loc + QStringLiteral(": ") + QString::fromUtf8(exception.what()));
}

ServerResponse failedResponse(const QString& error) {
    ServerResponse response;
    response.setErrorMessage(error);
    return response;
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

IndexController::IndexController(Interaction* interaction, QObject* parent)
    : QObject(parent),
      interaction_(interaction),
      ownShortCodes_(std::make_unique<ShortCodeController>()) {
    shortCodes_ = ownShortCodes_.get();
    response.id = SUtil::createUuid();
}

IndexController::~IndexController() {
    // The code controller lives as long as the home controller that registered it.
    ControllerRegistry& registry = ControllerRegistry::instance();
    if (!ownShortCodes_ && shortCodes_ &&
        registry.find<ShortCodeController>() == shortCodes_.data()) {
        registry.remove<ShortCodeController>();
    }
}

IndexController* IndexController::to() {
    return ControllerRegistry::instance().find<IndexController>();
}

MainController* IndexController::mainController() const {
    return MainController::to();
}

Interaction* IndexController::_ui() const {
    return interaction_ != nullptr ? interaction_ : Interaction::current();
}

std::shared_ptr<Wallet> IndexController::_wallet() const {
    MainController* main = mainController();
    return main != nullptr ? main->wallet : nullptr;
}

void IndexController::setApiServer(std::shared_ptr<ApiServer> server) {
    apiServer_ = std::move(server);
    Log::d(tag, QStringLiteral("event apiServer setter: ") +
                    (apiServer_ ? apiServer_->url : QStringLiteral("null")));
}

void IndexController::updateMe() {
    Log::d(tag,
           QStringLiteral("updateMe(); apiServer: ") + (apiServer_ ? apiServer_->url : QString()));
    Q_EMIT changed();
}

void IndexController::initController() {
    if (initialised) {
        return;
    }
    ControllerRegistry& registry = ControllerRegistry::instance();
    if (ShortCodeController* registered = registry.find<ShortCodeController>()) {
        shortCodes_ = registered;
        ownShortCodes_.reset();
    } else {
        shortCodes_ = registry.put(std::move(ownShortCodes_));
    }
    initialised = true;

    _runUpdateCheck();

    if (deepLinks) {
        QPointer<IndexController> self(this);
        const std::optional<QString> earlier = deepLinks(this, [self](QString shortCode) {
            if (self) {
                self->_onUniLink(std::move(shortCode));
            }
        });
        if (earlier) {
            _onUniLink(*earlier);
        }
    }

    ready = true;
    updateMe();
    QTimer::singleShot(restoreWindowDelay, this, [this] { _restoreWindow(); });
}

QCoro::Task<> IndexController::_runUpdateCheck() {
    QPointer<IndexController> self(this);
    const UpdateCheck check = updateCheck;
    if (!check) {
        co_return;
    }
    try {
        const bool available = co_await check();
        if (!self) {
            co_return;
        }
        updateAvailable = available;
        updateMe();
        Log::d(tag, QStringLiteral("CheckForUpdate: ") + flagText(available));
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("CheckForUpdate"), exception);
    }
}

void IndexController::onErrorMessageDismiss() {
    Log::d(tag, QStringLiteral("onErrorMessageDismiss"));
    errorMessage.reset();
    updateMe();
}

QCoro::Task<std::any> IndexController::_push(std::shared_ptr<PageRequest> request) {
    Interaction* ui = _ui();
    if (ui == nullptr) {
        Log::w(kTag,
               QStringLiteral("no screen to open ") + request->pageName() + QStringLiteral(" on"));
        co_return std::any();
    }
    co_return co_await ui->push(std::move(request));
}

QCoro::Task<> IndexController::goToCreateWallet() {
    QPointer<IndexController> self(this);
    try {
        const std::any result = co_await _push(std::make_shared<CreateWalletPageRequest>());
        if (!self) {
            co_return;
        }
        Log::d(tag, QStringLiteral("goToCreateWallet => result: ") + resultText(result));
        updateMe();
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("goToCreateWallet"), exception);
    }
}

QCoro::Task<> IndexController::goToImportWallet() {
    QPointer<IndexController> self(this);
    try {
        const std::any result = co_await _push(std::make_shared<ImportWalletPageRequest>());
        if (!self) {
            co_return;
        }
        if (std::shared_ptr<Wallet> wallet = walletOf(result)) {
            _onWalletDecrypted(std::move(wallet));
        }
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("goToImportWallet"), exception);
    }
}

QCoro::Task<> IndexController::onWalletChoose(std::shared_ptr<Wallet> wallet) {
    QPointer<IndexController> self(this);
    Log::d(tag, QStringLiteral("onWalletChoose()"));
    try {
        const std::any result =
            co_await _push(std::make_shared<DecryptWalletPageRequest>(std::move(wallet)));
        if (!self) {
            co_return;
        }
        if (std::shared_ptr<Wallet> unlocked = walletOf(result)) {
            _onWalletDecrypted(std::move(unlocked));
        }
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("onWalletChoose"), exception);
    }
}

QCoro::Task<> IndexController::goToServerPage() {
    QPointer<IndexController> self(this);
    Log::d(tag, QStringLiteral("goToServerPage()"));
    try {
        (void)co_await _push(std::make_shared<ApiServerPageRequest>());
        if (!self) {
            co_return;
        }
        Log::d(tag, QStringLiteral("goToServerPage().then"));
        updateMe();
        co_await _checkUsersPubKeyOnServer();
        // Without a chosen server there is nothing to log and no codes to check.
        if (!self || !apiServer_) {
            co_return;
        }
        const std::shared_ptr<Wallet> wallet = _wallet();
        const std::optional<bool> valid = wallet && wallet->walletAccount
                                              ? wallet->walletAccount->pubKeysOnServerValid
                                              : std::nullopt;
        Log::d(tag, QStringLiteral("goToServerPage().then await _checkUsersPubKeyOnServer: "
                                   "pubKeysOnServerValid==") +
                        flagText(valid) + QStringLiteral(", Server: ") + apiServer_->url);
        updateMe();
        co_await checkForNewKeys();
        if (!self) {
            co_return;
        }
        updateMe();
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("goToServerPage"), exception);
    }
}

QCoro::Task<> IndexController::goToIdPage() {
    if (!apiServer_) {
        Log::w(tag, QStringLiteral("goToIdPage: no server"));
        co_return;
    }
    QPointer<IndexController> self(this);
    try {
        (void)co_await _push(std::make_shared<EventListPageRequest>(apiServer_));
        if (self) {
            updateMe();
        }
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("goToIdPage"), exception);
    }
}

QCoro::Task<> IndexController::goToServerUserManagerPage() {
    if (!apiServer_) {
        Log::w(tag, QStringLiteral("goToServerUserManagerPage: no server"));
        co_return;
    }
    QPointer<IndexController> self(this);
    try {
        (void)co_await _push(std::make_shared<ServerUserManagerPageRequest>(apiServer_));
        if (self) {
            updateMe();
        }
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("goToServerUserManagerPage"), exception);
    }
}

QCoro::Task<> IndexController::goToVotingPage(EventObj entry) {
    lastEvent = entry.event;
    try {
        (void)co_await _push(
            std::make_shared<VotingListPageRequest>(entry.account, entry.server, entry.event));
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("goToVotingPage"), exception);
    }
}

QCoro::Task<> IndexController::goToAboutPage() {
    QPointer<IndexController> self(this);
    try {
        (void)co_await _push(std::make_shared<AboutPageRequest>());
        if (self) {
            updateMe();
        }
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("goToAboutPage"), exception);
    }
}

QCoro::Task<> IndexController::goToAppUpdatePage() {
    QPointer<IndexController> self(this);
    try {
        (void)co_await _push(std::make_shared<AppUpdatePageRequest>());
        if (self) {
            updateMe();
        }
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("goToAppUpdatePage"), exception);
    }
}

void IndexController::_onWalletDecrypted(std::shared_ptr<Wallet> wallet) {
    MainController* main = mainController();
    if (!wallet || main == nullptr) {
        return;
    }
    Log::d(tag, QStringLiteral("_onWalletDecrypted -> wallet != null -> OK"));
    // The events listed belong to the profile they were fetched for.
    if (main->wallet != wallet) {
        myEvents.reset();
        ++eventsGeneration_;
    }
    response = ServerResponse::busyResponse();
    updateMe();
    main->onWalletDecrypted(std::move(wallet));
    response.busy = false;
    updateMe();
}

QCoro::Task<> IndexController::lockWallet() {
    QPointer<IndexController> self(this);
    myEvents.reset();
    ++eventsGeneration_;  // a running fetch must not refill the list
    setApiServer(nullptr);
    try {
        if (MainController* main = mainController()) {
            co_await main->lockWallet();
        }
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("lockWallet"), exception);
    }
    if (self) {
        updateMe();
    }
}

QCoro::Task<bool> IndexController::deleteWallet() {
    const std::shared_ptr<Wallet> wallet = _wallet();
    Interaction* ui = _ui();
    if (!wallet || !wallet->walletAccount || ui == nullptr) {
        co_return false;
    }
    const Account& own = *wallet->walletAccount;
    const QString name = own.name.isEmpty() ? own.userId.value_or(QString()) : own.name;
    QPointer<IndexController> self(this);
    try {
        const bool confirmed = co_await ui->confirm(
            QStringLiteral("Schlüsselbund '") + name + QStringLiteral("' löschen?"),
            QStringLiteral("Bist Du sicher, dass Du den Schlüsselbund '") + name +
                QStringLiteral("' und alle dazugehörigen Daten löschen möchtest?\n"
                               "Falls Du keine Sicherungskopie von dem Schlüsselbund exportiert "
                               "hast, kannst Du diesen nie wieder verwenden."),
            QStringLiteral("Löschen"), QStringLiteral("Abbrechen"));
        MainController* main = mainController();
        // Only the profile the question named is deleted.
        if (!self || !confirmed || main == nullptr || main->wallet != wallet) {
            co_return false;
        }
        main->deleteWallet();
        co_await lockWallet();
        if (self) {
            initController();
            updateMe();
        }
        co_return true;
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("deleteWallet"), exception);
    }
    co_return false;
}

void IndexController::forgetServer() {
    setApiServer(nullptr);
    updateMe();
}

QCoro::Task<> IndexController::_requestServerData(std::shared_ptr<ApiServer> server) {
    if (!server) {
        co_return;
    }
    QPointer<IndexController> self(this);
    Log::d(tag, QStringLiteral("_connectToServer; url: ") + server->url);
    const std::shared_ptr<Wallet> wallet = _wallet();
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
        co_await _checkUsersPubKeyOnServer();
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("_requestServerData"), exception);
    }
}

QCoro::Task<> IndexController::_checkUsersPubKeyOnServer() {
    const std::shared_ptr<ApiServer> server = apiServer_;
    const std::shared_ptr<Wallet> wallet = _wallet();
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

bool IndexController::allowCheckForNewKeys() const {
    if (checkingForCodes) {
        return false;
    }
    if (!apiServer_) {
        Log::w(tag, QStringLiteral("checkForNewKeys: Not checked; server == null"));
        return false;
    }
    if (apiServer_->url.isEmpty()) {
        Log::w(tag, QStringLiteral("checkForNewKeys: Not checked; server url: ") + apiServer_->url);
        return false;
    }
    const std::shared_ptr<Wallet> wallet = _wallet();
    if (!wallet || !wallet->walletAccount || !wallet->walletAccount->pubKeysOnServerValid) {
        Log::w(tag, QStringLiteral("checkForNewKeys: Not checked; pubKeysOnServerValid == null"));
        return false;
    }
    if (!*wallet->walletAccount->pubKeysOnServerValid) {
        Log::w(tag, QStringLiteral("checkForNewKeys: Not checked; pubKeysOnServerValid != true"));
        return false;
    }
    return true;
}

void IndexController::triggerCheckForNewKeys() {
    if (allowCheckForNewKeys()) {
        return;
    }
    // The key check of a newly chosen server may still be running: test again later.
    QTimer::singleShot(newKeysRetryDelay, this, [this] { checkForNewKeys(); });
}

QCoro::Task<> IndexController::checkForNewKeys() {
    if (!allowCheckForNewKeys()) {
        co_return;
    }
    QPointer<IndexController> self(this);
    checkingForCodes = true;
    updateMe();
    const std::shared_ptr<ApiServer> server = apiServer_;
    server->newKeysChecked = true;
    try {
        co_await _collectDepositedCodes(server, _wallet());
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("checkForNewKeys"), exception);
    }
    if (!self) {
        co_return;
    }
    checkingForCodes = false;
    updateMe();
}

QCoro::Task<> IndexController::_collectDepositedCodes(std::shared_ptr<ApiServer> server,
                                                      std::shared_ptr<Wallet> wallet) {
    QPointer<IndexController> self(this);
    const std::shared_ptr<Account> own = wallet->walletAccount;
    (void)co_await server->sGroupListRequest(own);
    if (!self) {
        co_return;
    }
    const std::vector<Group> groups = server->groups;
    Log::d(tag, QStringLiteral("_checkForNewKeys; groups: %1").arg(groups.size()));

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
        if (!self || _wallet() != wallet) {
            co_return;
        }
        if (event->lotCodeDeposited) {
            co_await _collectDeposit(server, wallet, event);
        }
    }
}

QCoro::Task<> IndexController::_collectDeposit(std::shared_ptr<ApiServer> server,
                                               std::shared_ptr<Wallet> wallet,
                                               std::shared_ptr<VotingEvent> event) {
    if (wallet->accountForEvent(*server, event->id, true)) {
        co_return;
    }
    QPointer<IndexController> self(this);
    const QString loc = QStringLiteral("_checkForNewKeys");
    ServerResponse answer = co_await HttpController().serverRequestSigned(
        wallet->walletAccount, lotCodeRequest(event->id), server, loc);
    if (!self || !answer.isOk(loc)) {
        co_return;
    }
    Log::d(tag, kCheckSeparator);
    Log::d(tag, QStringLiteral("_checkForNewKeys: ") + answer.body.value_or(QString()));

    std::optional<LotCodeFromDeposit> deposit;
    if (answer.bodyMap) {
        Result<LotCodeFromDeposit> read = LotCodeFromDeposit::fromMap(
            *answer.bodyMap, *event, server, MainController::currentWallet());
        if (read) {
            deposit = std::move(read).value();
        } else {
            Log::w(tag, QStringLiteral("_checkForNewKeys: ") + read.error());
        }
    }
    Interaction* ui = _ui();
    if (!deposit) {
        if (ui != nullptr) {
            ui->showInformationLater(QStringLiteral("Fehler"), undecryptableText(event->name));
        }
    } else if (deposit->wrongCodeAlreadySaved()) {
        Log::d(tag, QStringLiteral("_checkForNewKeys: lotCodeFromDeposit: old wrong lotCode:  ") +
                        redacted(deposit->lotCode));
    } else if (!deposit->lotCode || deposit->lotCode->isEmpty()) {
        deposit->setAsWrong();
        if (ui != nullptr) {
            ui->showInformationLater(QStringLiteral("Fehler"), undecryptableText(event->name));
        }
    } else {
        Log::d(tag, QStringLiteral("_checkForNewKeys: lotCodeFromDeposit: ") +
                        redacted(deposit->lotCode));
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
    Log::d(tag, kCheckSeparator);
}

QCoro::Task<> IndexController::requestEvents() {
    if (loadingEvents || myEvents) {
        co_return;
    }
    co_await _requestEventsDetails();
}

QCoro::Task<> IndexController::reRequestEvents() {
    myEvents.reset();
    co_await _requestEventsDetails();
}

QCoro::Task<> IndexController::_requestEventsDetails() {
    QPointer<IndexController> self(this);
    const int generation = ++eventsGeneration_;
    ++runningEventFetches_;
    loadingEvents = true;
    updateMe();
    myEvents = std::vector<EventObj>();
    try {
        co_await _fetchMyEvents(generation, _wallet());
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("_requestEventsDetails"), exception);
    }
    if (!self) {
        co_return;
    }
    --runningEventFetches_;
    loadingEvents = runningEventFetches_ > 0;
    updateMe();
}

QCoro::Task<> IndexController::_fetchMyEvents(int generation, std::shared_ptr<Wallet> wallet) {
    if (!wallet) {
        co_return;
    }
    QPointer<IndexController> self(this);
    // Copies: the profile's lists may change while a request is waited for.
    const std::vector<std::shared_ptr<ApiServer>> servers = wallet->servers;
    for (const std::shared_ptr<ApiServer>& server : servers) {
        const AccountList accounts = *server->accounts;
        for (const std::shared_ptr<Account>& account : accounts) {
            if (!account->eventId || account->eventId->isEmpty() || !account->isValidAccount()) {
                continue;
            }
            auto event = std::make_shared<VotingEvent>(*account->eventId);
            // A failed request still lists the event with what could be read.
            (void)co_await event->sEventDetailsRequest(server, account);
            // A newer fetch or locking the profile has taken over the list.
            if (!self || generation != eventsGeneration_) {
                co_return;
            }
            if (myEvents) {
                myEvents->push_back(EventObj{server, account, event});
            }
        }
    }
}

void IndexController::onShortCodeScan() {
    // There is no camera scanner on the desktop: the field is emptied.
    if (shortCodes_) {
        shortCodes_->shortCodeTextController = QString();
    }
    updateMe();
}

QCoro::Task<> IndexController::onShortCodeSubmit() {
    QPointer<IndexController> self(this);
    std::optional<QString> failure;
    try {
        co_await _submitShortCode();
    } catch (const std::exception& exception) {
        logFailure(QStringLiteral("onShortCodeSubmit"), exception);
        failure = QString::fromUtf8(exception.what());
    }
    if (!self || !failure) {
        co_return;
    }
    response.busy = false;
    response.setErrorMessage(*failure);
    errorMessage = ErrorMessage(response);
    updateMe();
}

QCoro::Task<> IndexController::_submitShortCode() {
    QPointer<IndexController> self(this);
    const QPointer<ShortCodeController> codes = shortCodes_;
    if (!codes) {
        co_return;
    }
    Log::d(tag, QStringLiteral("onShortCodeSubmit; shortCodeTextController.text: ") +
                    redacted(codes->shortCodeTextController));
    std::shared_ptr<Account> account;
    response.busy = true;
    updateMe();

    errorMessage = co_await codes->getShortCutEnvironment();
    if (!self) {
        co_return;
    }
    if (errorMessage || !codes) {
        Log::w(tag, QStringLiteral("onShortCodeSubmit_: currentServer==null or event== null"));
        response.busy = false;
        updateMe();
        co_return;
    }
    const std::shared_ptr<ApiServer> server = codes->currentServer;
    const std::shared_ptr<VotingEvent> event = codes->event;
    const QString lotCode = codes->shortCode.lotCode;

    co_await _requestServerData(server);
    if (!self) {
        co_return;
    }
    const std::shared_ptr<Wallet> wallet = _wallet();
    if (!wallet) {  // locked while the server answered
        response.busy = false;
        updateMe();
        co_return;
    }

    if (event) {
        account = wallet->accountForEvent(*server, event->id, true);
        if (account && !lotCode.isEmpty()) {
            Log::w(tag, QStringLiteral("onShortCodeSubmit -> valid account exists"));
            Interaction* ui = _ui();
            if (account->compareLotCode(lotCode)) {
                Log::d(tag, QStringLiteral("onShortCodeSubmit -> same LotCode submitted"));
            } else if (ui != nullptr) {
                co_await ui->showInformation(
                    QStringLiteral("Zugangsdaten für das Event '") + event->name +
                        QStringLiteral("' bereits vorhanden"),
                    QStringLiteral("Du besitzt bereits gültige Zugangsdaten für das Event.\n\n"
                                   "Dieser Zugangscode wird daher NICHT eingelöst"),
                    QStringLiteral("ok"));
                if (!self) {
                    co_return;
                }
            }
        } else if (!account && !lotCode.isEmpty()) {
            CredentialResponse redeemed =
                co_await wallet->requestCredentialsFromLot(event, lotCode, server);
            if (!self) {
                co_return;
            }
            account = redeemed.account;
            if (redeemed.credentialReceived != true) {
                response = redeemed.lotResponse.value_or(
                    failedResponse(QStringLiteral("The code was not redeemed")));
                errorMessage = ErrorMessage(response);
            } else if (redeemed.keySubmitted != true) {
                response = redeemed.keyResponse.value_or(
                    failedResponse(QStringLiteral("The keys were not submitted")));
                errorMessage = ErrorMessage(response);
            }
        }
    }

    response.busy = false;
    updateMe();
    if (errorMessage) {
        co_return;
    }
    if (codes) {
        codes->shortCodeTextController = QString();
    }
    reRequestEvents();  // runs on by itself
    updateMe();
    co_await _openAfterSubmit(account, server, event);
}

QCoro::Task<> IndexController::_openAfterSubmit(std::shared_ptr<Account> account,
                                                std::shared_ptr<ApiServer> server,
                                                std::shared_ptr<VotingEvent> event) {
    if (account && account->isValidAccount()) {
        if (const std::shared_ptr<Wallet> wallet = _wallet(); wallet && wallet->pwdBytes) {
            server->decryptAccountsUserId(*wallet->pwdBytes);
        }
        (void)co_await _push(std::make_shared<VotingListPageRequest>(account, server, event));
        co_return;
    }
    if (!account && server) {
        if (shortCodes_) {
            shortCodes_->shortCodeTextController = QString();
        }
        if (event) {
            (void)co_await _push(std::make_shared<EventLotPageRequest>(server, event));
        } else {
            (void)co_await _push(std::make_shared<EventListPageRequest>(server));
        }
        co_return;
    }
    Log::w(tag, QStringLiteral("onShortCodeSubmit; account==null or account is invalid"));
    response.setErrorMessage(QStringLiteral("Fatal: account==null or account is invalid"));
    errorMessage = ErrorMessage(response);
    updateMe();
}

void IndexController::_onUniLink(QString shortCode) {
    Log::d(tag,
           QStringLiteral("onUniLink: {shortCode: ") + redacted(shortCode) + QStringLiteral("}"));
    if (shortCode.isEmpty()) {
        return;
    }
    if (shortCodes_) {
        shortCodes_->shortCodeTextController = shortCode;
    }
    if (initialised) {
        _restoreWindow();
        updateMe();
    }
}

void IndexController::_restoreWindow() {
    if (!MainController::isDesktopOrWeb()) {
        return;
    }
    if (Interaction* ui = _ui()) {
        ui->bringToFront();
    }
}
