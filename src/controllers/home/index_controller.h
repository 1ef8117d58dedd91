#pragma once
// The home screen's controller and the hub of the program: unlocks and locks
// profiles, opens the other screens through the UI port, keeps the server the
// user works with, and shows the user's events, the redemption of codes typed
// or brought by a deep link, and the collection of deposited codes.

#include "controllers/home/code_redemption.h"
#include "controllers/home/deposit_collector.h"
#include "controllers/home/profile_events_fetcher.h"
#include "controllers/home/short_code_controller.h"
#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/objects/error_message.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/protocol/server_response.h"
#include "core/services/app_context.h"
#include "core/services/home_screen.h"
#include "core/services/interaction.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MainController;

class IndexController : public QObject, public HomeScreen {
    Q_OBJECT
public:
    // Whether a newer program revision exists.
    using UpdateCheck = std::function<QCoro::Task<bool>()>;
    // Registers `action` for the short codes of later deep links under `key`
    // and yields the short code of a link that arrived before, if any.
    using DeepLinkRegistration = std::function<std::optional<QString>(
        QObject* key, std::function<void(QString shortCode)> action)>;

    // Screens and dialogs go to the context's UI port.
    explicit IndexController(const AppContext& context, QObject* parent = nullptr);
    ~IndexController() override;

    const QString tag = QStringLiteral("IndexController");

    // Until the update check exists nothing is ever newer.
    UpdateCheck updateCheck = []() -> QCoro::Task<bool> { co_return false; };
    // Unset while the program has no deep link listener.
    DeepLinkRegistration deepLinks;
    std::chrono::milliseconds restoreWindowDelay{5000};
    std::chrono::milliseconds newKeysRetryDelay{1000};

    // Its busy flag is the home screen's busy overlay; errors of the code
    // redemption are set on it and shown through errorMessage.
    ServerResponse response;
    std::optional<ErrorMessage> errorMessage;
    bool ready = false;
    bool updateAvailable = false;
    bool checkingForCodes = false;
    bool initialised = false;
    bool loadingEvents = false;
    // A deep link put its code into the code field, and the home screen has
    // not yet given that field the focus.
    bool linkCodeWaiting = false;
    // The event whose voting list was opened last from the home screen.
    std::shared_ptr<VotingEvent> lastEvent;
    // None until fetched; set back to none to ask for a fetch.
    std::optional<std::vector<EventObj>> myEvents;

    [[nodiscard]] MainController* mainController() const;
    // Owner of the code field; registered in the controller registry by initController.
    [[nodiscard]] ShortCodeController* shortCodeController() const { return shortCodes_.data(); }
    // The server the user works with in extended mode.
    [[nodiscard]] const std::shared_ptr<ApiServer>& apiServer() const { return apiServer_; }
    void setApiServer(std::shared_ptr<ApiServer> server);

    // Redraws the screens bound to this controller.
    void updateMe();

    // What other flows ask of the home screen.
    void redraw() override { updateMe(); }
    void reloadEvents() override;
    void takeServer(std::shared_ptr<ApiServer> server) override;
    // Works once: registers the code controller, starts the update check,
    // takes up deep links and, a moment later, brings the window to the front.
    void initController();
    void onErrorMessageDismiss();

    // Navigation. Each resumes when the opened screen has closed and its
    // follow-up has run.
    QCoro::Task<> goToCreateWallet();
    QCoro::Task<> goToImportWallet();
    QCoro::Task<> onWalletChoose(std::shared_ptr<Wallet> wallet);
    // Server selection, then the key check and the collection of deposited codes.
    QCoro::Task<> goToServerPage();
    QCoro::Task<> goToIdPage();
    QCoro::Task<> goToServerUserManagerPage();
    QCoro::Task<> goToVotingPage(EventObj entry);
    QCoro::Task<> goToAboutPage();
    // The program's revision against the newest one (menu entry and update card).
    QCoro::Task<> goToAppUpdatePage();
    // Closes the screens on the home screen (each may ask first).
    QCoro::Task<> goToHome();

    // Profile and server.
    void _onWalletDecrypted(std::shared_ptr<Wallet> wallet);
    QCoro::Task<> lockWallet();
    // Asks whether to delete the current profile; on "Löschen" deletes it and
    // locks. True when it was deleted.
    QCoro::Task<bool> deleteWallet();
    void forgetServer();
    QCoro::Task<> _requestServerData(std::shared_ptr<ApiServer> server);
    QCoro::Task<> _checkUsersPubKeyOnServer();

    // Codes deposited by organisers.
    [[nodiscard]] bool allowCheckForNewKeys() const;
    // Tries again a moment later when the check is not allowed yet.
    void triggerCheckForNewKeys();
    // Collects the deposited codes, refreshes the user's events when codes
    // were taken in, and resumes when the user has closed the notes about them.
    QCoro::Task<> checkForNewKeys();

    // The user's events.
    QCoro::Task<> requestEvents();
    QCoro::Task<> reRequestEvents();
    QCoro::Task<> _requestEventsDetails();

    // The code field.
    void onShortCodeScan();
    // Redeems the code field's code (or opens what it names); resumes when
    // the screen it opened has closed. Failures end in errorMessage.
    QCoro::Task<> onShortCodeSubmit();

Q_SIGNALS:
    // updateMe: the home screen redraws from the controller's state.
    void changed();

private:
    void _onUniLink(QString shortCode);
    void _restoreWindow();
    [[nodiscard]] Interaction* _ui() const;
    [[nodiscard]] std::shared_ptr<Wallet> _wallet() const;
    // Opens a screen and waits for it; none without a UI port.
    QCoro::Task<std::any> _push(std::shared_ptr<PageRequest> request);
    // _push for the navigation: resumes with what the screen handed back, or
    // with none when this controller is gone by then or the screen failed
    // (logged under `loc`).
    QCoro::Task<std::optional<std::any>> _open(std::shared_ptr<PageRequest> request, QString loc);
    // _open, then a redraw.
    QCoro::Task<> _openAndRedraw(std::shared_ptr<PageRequest> request, QString loc);
    QCoro::Task<> _runUpdateCheck();
    QCoro::Task<> _submitShortCode();
    QCoro::Task<> _openAfterSubmit(CodeRedemption::Outcome outcome);
    // While another screen covers the home screen: a note that a code from a
    // link waits there, with the way back.
    void _pointToWaitingCode();
    // The error bar shows `text` as the home screen's own failure.
    void _showError(const QString& text);

    const AppContext& context_;
    std::shared_ptr<ApiServer> apiServer_;
    // Owned here until initController hands it to the registry.
    std::unique_ptr<ShortCodeController> ownShortCodes_;
    QPointer<ShortCodeController> shortCodes_;
    CodeRedemption redemption_;
    DepositCollector deposits_;
    ProfileEventsFetcher userEvents_;
};
