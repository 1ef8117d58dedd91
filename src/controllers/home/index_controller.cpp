/*
 * Runs the home screen as QCoro coroutines around shared state: the chosen server, the event list,
 * and the busy and error fields, which updateMe announces to the screens. Navigation passes
 * through _open, whose result tells the caller whether it may go on. A submitted code travels from
 * onShortCodeSubmit through _submitShortCode to _openAfterSubmit, and both a redeemed code and
 * collected deposits end in a fresh fetch of the events. Since the controller can be destroyed
 * while a coroutine waits, a QPointer taken before the wait shows afterwards whether members may
 * still be used.
 */
#include "controllers/home/index_controller.h"

#include "controllers/page_requests.h"
#include "core/crypt/s_util.h"
#include "core/services/controller_registry.h"
#include "core/services/main_controller.h"
#include "core/services/owned_task.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QTimer>

#include <exception>
#include <utility>

namespace {

// For the log lines of coroutines whose controller may be gone.
const QString kTag = QStringLiteral("IndexController");

QString flagText(const std::optional<bool>& flag) {
    if (!flag) {
        return QStringLiteral("null");
    }
    return *flag ? QStringLiteral("true") : QStringLiteral("false");
}

// The pointer form of any_cast yields null on a type mismatch instead of throwing, so a screen
// closed without a result, or with another type, counts as no profile. The any must hold exactly
// std::shared_ptr<Wallet>.
std::shared_ptr<Wallet> walletOf(const std::any& result) {
    if (const auto* wallet = std::any_cast<std::shared_ptr<Wallet>>(&result)) {
        return *wallet;
    }
    return nullptr;
}

// Names only the kind of result, so nothing of a profile's content reaches the log. A null wallet
// pointer inside the any comes out as "(result)", as walletOf returns null for it.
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

// Logs under kTag instead of the member tag, because callers reach this from a catch block without
// having checked that the controller still exists.
void logFailure(const QString& loc, const std::exception& exception) {
    Log::e(kTag, loc + QStringLiteral(": ") + QString::fromUtf8(exception.what()));
}

}  // namespace

// Keeps a reference to the context, which must therefore outlive the controller. The code
// controller exists from here on, so shortCodeController() works before initController has run.
IndexController::IndexController(const AppContext& context, QObject* parent)
    : QObject(parent),
      context_(context),
      ownShortCodes_(std::make_unique<ShortCodeController>(context)),
      redemption_(context),
      deposits_(context) {
    shortCodes_ = ownShortCodes_.get();
    response.id = SUtil::createUuid();
    // Reads apiServer_ when called, not now, so the redemption sees a server chosen later.
    // Capturing this is sound because redemption_ is a member and goes with the controller.
    redemption_.workingServer = [this] { return apiServer_; };
    // A code that could be read takes the previous code's error off the bar
    // while it is being redeemed.
    connect(&redemption_, &CodeRedemption::codeEvaluated, this, [this] { errorMessage.reset(); });
}

IndexController::~IndexController() {
    // The code controller lives as long as the home controller that registered it.
    ControllerRegistry& registry = ControllerRegistry::instance();
    // ownShortCodes_ is empty once initController has run; before that the unique_ptr frees the
    // object itself. Comparing with the registered pointer leaves another controller in place if
    // one was registered since.
    if (!ownShortCodes_ && shortCodes_ &&
        registry.find<ShortCodeController>() == shortCodes_.data()) {
        registry.remove<ShortCodeController>();
    }
}

void IndexController::reloadEvents() {
    startFor(this, tag, reRequestEvents());
}

void IndexController::takeServer(std::shared_ptr<ApiServer> server) {
    setApiServer(std::move(server));
    updateMe();
}

MainController* IndexController::mainController() const {
    return context_.main;
}

Interaction* IndexController::_ui() const {
    return context_.ui;
}

std::shared_ptr<Wallet> IndexController::_wallet() const {
    MainController* main = mainController();
    return main != nullptr ? main->wallet : nullptr;
}

// Stores and logs but does not redraw: callers follow with updateMe once the rest of their state
// is consistent, as lockWallet does after its wait.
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
    // A code controller already in the registry wins and the own one is dropped; otherwise
    // ownership moves to the registry. Either way ownShortCodes_ ends up empty and shortCodes_
    // points to the shared object.
    if (ShortCodeController* registered = registry.find<ShortCodeController>()) {
        shortCodes_ = registered;
        ownShortCodes_.reset();
    } else {
        shortCodes_ = registry.put(std::move(ownShortCodes_));
    }
    // Must be set before the deep links are taken up: _onUniLink brings the window forward and
    // points to the code only when this is true, and that should also hold for a link that arrived
    // earlier.
    initialised = true;

    _runUpdateCheck();

    if (deepLinks) {
        QPointer<IndexController> self(this);
        // The listener may keep this action longer than the controller lives, hence the QPointer
        // instead of a bare this.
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
    // With this as context object, Qt drops the timer when the controller is destroyed, so the
    // lambda cannot run on a dead object.
    QTimer::singleShot(restoreWindowDelay, this, [this] { _restoreWindow(); });
}

QCoro::Task<> IndexController::_runUpdateCheck() {
    QPointer<IndexController> self(this);
    // The copy lives in the coroutine frame. A lambda coroutine reaches its captures through the
    // function object, so that object must survive the wait even if the controller or its
    // updateCheck member does not.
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
    // Without a UI port the result is an empty any, not a failure. Callers of _open then continue
    // as if the screen had been opened and closed without a result.
    if (ui == nullptr) {
        Log::w(kTag,
               QStringLiteral("no screen to open ") + request->pageName() + QStringLiteral(" on"));
        co_return std::any();
    }
    co_return co_await ui->push(std::move(request));
}

// Two levels of "nothing" are kept apart. An outer none means the controller is gone or the screen
// failed, so the caller must stop without touching members; an engaged optional around an empty
// any means the screen closed normally without a result.
QCoro::Task<std::optional<std::any>> IndexController::_open(std::shared_ptr<PageRequest> request,
                                                            QString loc) {
    QPointer<IndexController> self(this);
    try {
        std::any result = co_await _push(std::move(request));
        if (!self) {
            co_return std::nullopt;
        }
        // std::in_place builds the inner any directly from result, so an empty any still gives an
        // engaged optional.
        co_return std::optional<std::any>(std::in_place, std::move(result));
    } catch (const std::exception& exception) {
        logFailure(loc, exception);
    }
    co_return std::nullopt;
}

QCoro::Task<> IndexController::_openAndRedraw(std::shared_ptr<PageRequest> request, QString loc) {
    const std::optional<std::any> closed = co_await _open(std::move(request), std::move(loc));
    // An engaged result also proves that the controller is still alive, which is why no QPointer
    // is needed here.
    if (closed) {
        updateMe();
    }
}

QCoro::Task<> IndexController::goToCreateWallet() {
    const std::optional<std::any> result = co_await _open(
        std::make_shared<CreateWalletPageRequest>(), QStringLiteral("goToCreateWallet"));
    if (!result) {
        co_return;
    }
    Log::d(tag, QStringLiteral("goToCreateWallet => result: ") + resultText(*result));
    updateMe();
}

QCoro::Task<> IndexController::goToImportWallet() {
    const std::optional<std::any> result = co_await _open(
        std::make_shared<ImportWalletPageRequest>(), QStringLiteral("goToImportWallet"));
    if (!result) {
        co_return;
    }
    // Closing the import screen without a profile changes nothing and needs no redraw;
    // _onWalletDecrypted does the redrawing in the other case.
    if (std::shared_ptr<Wallet> wallet = walletOf(*result)) {
        _onWalletDecrypted(std::move(wallet));
    }
}

QCoro::Task<> IndexController::onWalletChoose(std::shared_ptr<Wallet> wallet) {
    Log::d(tag, QStringLiteral("onWalletChoose()"));
    const std::optional<std::any> result =
        co_await _open(std::make_shared<DecryptWalletPageRequest>(std::move(wallet)),
                       QStringLiteral("onWalletChoose"));
    if (!result) {
        co_return;
    }
    if (std::shared_ptr<Wallet> unlocked = walletOf(*result)) {
        _onWalletDecrypted(std::move(unlocked));
    }
}

QCoro::Task<> IndexController::goToServerPage() {
    QPointer<IndexController> self(this);
    Log::d(tag, QStringLiteral("goToServerPage()"));
    const std::optional<std::any> closed =
        co_await _open(std::make_shared<ApiServerPageRequest>(), QStringLiteral("goToServerPage"));
    if (!closed) {
        co_return;
    }
    Log::d(tag, QStringLiteral("goToServerPage().then"));
    updateMe();
    // The answer is noted on the profile's account, which the later checkForNewKeys relies on
    // through DepositCollector::allowed. Collecting before this wait would go by an outdated or
    // unknown answer.
    co_await _checkUsersPubKeyOnServer();
    // Without a chosen server there is nothing to log and no codes to check.
    if (!self || !apiServer_) {
        co_return;
    }
    const std::shared_ptr<Wallet> wallet = _wallet();
    // Stays none, logged as "null", when there is no profile, no account or no answer yet, and so
    // differs from a definite "false".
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
}

QCoro::Task<> IndexController::goToIdPage() {
    if (!apiServer_) {
        Log::w(tag, QStringLiteral("goToIdPage: no server"));
        co_return;
    }
    co_await _openAndRedraw(std::make_shared<EventListPageRequest>(apiServer_),
                            QStringLiteral("goToIdPage"));
}

QCoro::Task<> IndexController::goToServerUserManagerPage() {
    if (!apiServer_) {
        Log::w(tag, QStringLiteral("goToServerUserManagerPage: no server"));
        co_return;
    }
    co_await _openAndRedraw(std::make_shared<ServerUserManagerPageRequest>(apiServer_),
                            QStringLiteral("goToServerUserManagerPage"));
}

QCoro::Task<> IndexController::goToVotingPage(EventObj entry) {
    // Set before the wait, so it already names the event while its voting list is open.
    lastEvent = entry.event;
    (void)co_await _open(
        std::make_shared<VotingListPageRequest>(entry.account, entry.server, entry.event),
        QStringLiteral("goToVotingPage"));
}

QCoro::Task<> IndexController::goToAboutPage() {
    co_await _openAndRedraw(std::make_shared<AboutPageRequest>(), QStringLiteral("goToAboutPage"));
}

QCoro::Task<> IndexController::goToAppUpdatePage() {
    co_await _openAndRedraw(std::make_shared<AppUpdatePageRequest>(),
                            QStringLiteral("goToAppUpdatePage"));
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
        userEvents_.supersede();
    }
    // Replaces the whole response, so messages left on it by an earlier action go too. The redraw
    // before the call announces the busy state, the one after it the end.
    response = ServerResponse::busyResponse();
    updateMe();
    main->onWalletDecrypted(std::move(wallet));
    response.busy = false;
    updateMe();
}

QCoro::Task<> IndexController::lockWallet() {
    QPointer<IndexController> self(this);
    // List and server are dropped before the wait, so neither is offered while the profile is
    // being locked. A failing lock is logged and the screen is still redrawn.
    myEvents.reset();
    userEvents_.supersede();  // a running fetch must not refill the list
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
    // An account without a name is shown by its user id: with an empty name and the id "anna" the
    // question asks about 'anna'. The text is copied, so it does not depend on the account during
    // the dialog.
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
        // lockWallet logs standard exceptions itself instead of passing them on, so a failed lock
        // still ends in true: the result speaks of the deletion, not of the locking.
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
    co_await redemption_.requestServerData(std::move(server));
}

QCoro::Task<> IndexController::_checkUsersPubKeyOnServer() {
    // Passes shared pointers taken now, so server and profile stay alive for the request even if
    // the user locks meanwhile.
    co_await DepositCollector::checkUsersPubKeyOnServer(apiServer_, _wallet());
}

bool IndexController::allowCheckForNewKeys() const {
    // The running flag is tested first, so DepositCollector::allowed does not log a reason while a
    // collection is under way.
    return !checkingForCodes && DepositCollector::allowed(apiServer_, _wallet());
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
    // Set before the first wait: it makes allowCheckForNewKeys refuse a second collection that
    // would go through the same events at the same time.
    checkingForCodes = true;
    updateMe();
    DepositCollector::Outcome outcome = co_await deposits_.gather(apiServer_, _wallet());
    if (!self) {
        co_return;
    }
    // Cleared before the notes are shown, so an open note does not block another check.
    checkingForCodes = false;
    updateMe();
    // The new events are listed by the time the user has read about them.
    if (outcome.codesTaken) {
        reRequestEvents();  // runs on by itself
    }
    co_await deposits_.tell(std::move(outcome.notes));
}

QCoro::Task<> IndexController::requestEvents() {
    // An engaged but empty list counts as fetched, so a profile without events is not asked for
    // again at each call. Use reRequestEvents to force a fetch.
    if (loadingEvents || myEvents) {
        co_return;
    }
    co_await _requestEventsDetails();
}

QCoro::Task<> IndexController::reRequestEvents() {
    // Does not look at loadingEvents. A fetch already running is overtaken instead, since each
    // fetch raises the generation and the older one then returns none.
    myEvents.reset();
    co_await _requestEventsDetails();
}

QCoro::Task<> IndexController::_requestEventsDetails() {
    QPointer<IndexController> self(this);
    loadingEvents = true;
    updateMe();
    // An empty list instead of none marks the fetch as taken on. If the profile is locked
    // meanwhile, the list goes back to none and the check after the wait discards the rows.
    myEvents = std::vector<EventObj>();
    const std::optional<std::vector<EventObj>> rows = co_await userEvents_.fetch(_wallet());
    if (!self) {
        co_return;
    }
    // A superseded fetch leaves the list to whatever took over.
    if (rows && myEvents) {
        myEvents = *rows;
    }
    // Asks the fetcher instead of storing false: when an older fetch returns because a newer one
    // overtook it, the newer one still runs and the loading state has to stay.
    loadingEvents = userEvents_.fetching();
    updateMe();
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
    // An optional and not a bare string, so an exception with an empty text still counts as a
    // failure.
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
    _showError(*failure);
}

void IndexController::_showError(const QString& text) {
    response.busy = false;
    // The text has to be on the response before the ErrorMessage is built from it.
    response.setErrorMessage(text);
    errorMessage = ErrorMessage(response);
    updateMe();
}

QCoro::Task<> IndexController::_submitShortCode() {
    QPointer<IndexController> self(this);
    // A weak pointer of its own, tested again after the redemption, because the code controller
    // belongs to the registry and can disappear during the wait.
    const QPointer<ShortCodeController> codes = shortCodes_;
    if (!codes) {
        co_return;
    }
    response.busy = true;
    updateMe();
    const CodeRedemption::Outcome outcome = co_await redemption_.redeem(codes.data());
    if (!self) {
        co_return;
    }
    // A refused outcome must carry an error, which is dereferenced unchecked. The server's
    // response is taken over whole, so the busy flag is cleared only after it.
    if (outcome.refused) {
        response = outcome.error->serverResponse;
    }
    if (!outcome.codeTaken) {
        errorMessage = outcome.error;
    }
    response.busy = false;
    updateMe();
    // Going on takes both a redeemed code and an empty error bar; otherwise the typed code stays
    // in the field for another try.
    if (errorMessage || !outcome.codeTaken) {
        co_return;
    }
    if (codes) {
        codes->shortCodeTextController = QString();
    }
    // The dropped task keeps running, as QCoro tasks start at once and outlive their handle.
    // Waiting here would delay the next screen until all event details were loaded.
    reRequestEvents();  // runs on by itself
    updateMe();
    // Awaited inside the try of onShortCodeSubmit, so a screen that fails to open ends in the
    // error bar too.
    co_await _openAfterSubmit(outcome);
}

// Takes the outcome by value, so server, account and event stay alive in the frame while the
// screen is open. It uses _push, not _open, to let exceptions reach onShortCodeSubmit, and touches
// no member after a push.
QCoro::Task<> IndexController::_openAfterSubmit(CodeRedemption::Outcome outcome) {
    switch (outcome.screen) {
        case CodeRedemption::Screen::votingList:
            // Decrypts the accounts' user ids before the voting list opens. Without a profile or
            // its password bytes the screen opens all the same, with the ids as they are.
            if (const std::shared_ptr<Wallet> wallet = _wallet(); wallet && wallet->pwdBytes) {
                outcome.server->decryptAccountsUserId(*wallet->pwdBytes);
            }
            (void)co_await _push(std::make_shared<VotingListPageRequest>(
                outcome.account, outcome.server, outcome.event));
            co_return;
        case CodeRedemption::Screen::eventLot:
        case CodeRedemption::Screen::eventList:
            if (shortCodes_) {
                shortCodes_->shortCodeTextController = QString();
            }
            if (outcome.screen == CodeRedemption::Screen::eventLot) {
                (void)co_await _push(
                    std::make_shared<EventLotPageRequest>(outcome.server, outcome.event));
            } else {
                (void)co_await _push(std::make_shared<EventListPageRequest>(outcome.server));
            }
            co_return;
        case CodeRedemption::Screen::none:
            break;
    }
    // Reached only when no screen was named; the outcome's error is shown, or an empty text if it
    // has none.
    _showError(outcome.error ? outcome.error->text : QString());
}

// Only places the code in the field and never redeems it: the user still has to submit. The log
// gets a redacted form, and an empty code leaves field and flag as they were.
void IndexController::_onUniLink(QString shortCode) {
    Log::d(tag, QStringLiteral("onUniLink: {shortCode: ") + redactedCode(shortCode) +
                    QStringLiteral("}"));
    if (shortCode.isEmpty()) {
        return;
    }
    if (shortCodes_) {
        shortCodes_->shortCodeTextController = shortCode;
    }
    linkCodeWaiting = true;
    if (initialised) {
        _restoreWindow();
        updateMe();
        _pointToWaitingCode();
    }
}

void IndexController::_pointToWaitingCode() {
    Interaction* ui = _ui();
    if (ui == nullptr || ui->homeIsOnTop()) {
        return;
    }
    const QString text =
        QStringLiteral("Ein Teilnahmecode aus einem Link wartet auf der Startseite.");
    // Without an unlocked profile the code field shows only after unlocking,
    // so the way there is not straight home.
    if (!_wallet()) {
        ui->showMessageBar(text);
        return;
    }
    QPointer<IndexController> self(this);
    // The button can be pressed long after this call returned, so the action checks the QPointer
    // first. The task of goToHome is not awaited and runs on by itself.
    ui->showMessageBarWithButton(text, QStringLiteral("Zur Startseite"), [self] {
        if (self) {
            self->goToHome();
        }
    });
}

QCoro::Task<> IndexController::goToHome() {
    if (Interaction* ui = _ui()) {
        co_await ui->backToHome();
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
