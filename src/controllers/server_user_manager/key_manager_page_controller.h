#pragma once
// Runs the automatic identity verification for the verification screen: the
// user logs in at the server's verification service in a browser window while
// this controller polls the service's status documents; once a document
// carries the participant id and a credential, the profile's own keys are
// submitted to the voting server.

#include "core/objects/api_server.h"
#include "core/objects/key_data.h"
#include "core/objects/verification_status_client.h"
#include "core/protocol/server_response.h"
#include "core/services/app_context.h"
#include "core/services/browser_window.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Desktop Linux and Windows open a browser window of its own; everywhere else
// the screen embeds the web view.
#if (defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)) || defined(Q_OS_WIN)
#define TRELVO_EXTERNAL_WEB_VIEW 1
#else
#define TRELVO_EXTERNAL_WEB_VIEW 0
#endif

enum class RegStatus { none, startLogin, registerKeys, finish, canceled, aborted, error };

[[nodiscard]] QString regStatusName(RegStatus status);

// The web view embedded in the verification screen, as far as the controller
// drives it.
class WebViewController {
public:
    virtual ~WebViewController() = default;
    virtual void loadUrl(const QString& url) = 0;
    virtual void clearCache() = 0;
};

class KeyManagerPageController : public QObject {
    Q_OBJECT
public:
    static constexpr bool useExternalWebView = TRELVO_EXTERNAL_WEB_VIEW != 0;
    static constexpr int fetchTimeoutMs = VerificationStatusClient::fetchTimeoutMs;
    // Pause between polls while the window is open.
    static constexpr int pollDelayMs = 1000;
    static constexpr qsizetype maxDocumentBytes = VerificationStatusClient::maxDocumentBytes;

    explicit KeyManagerPageController(const AppContext& context, QObject* parent = nullptr);
    ~KeyManagerPageController() override;

    const QString tag = QStringLiteral("KeyManagerPageController");

    ServerResponse serverResponse;
    std::optional<KeyData> keyData;
    std::shared_ptr<ApiServer> apiServer;
    RegStatus regStatus = RegStatus::none;
    bool keyServerRequest = false;
    bool webTabIsOpen = false;
    bool showWebView = false;
    bool externalRedirect = true;
    std::optional<QString> redirect;
    std::optional<QString> urlStatus;
    QString urlToOpen;
    WebViewController* webViewController = nullptr;

    [[nodiscard]] bool waitingForOpenWindowClick() const;
    void setWaitingForOpenWindowClick(bool value);
    [[nodiscard]] BrowserWindow* desktopWebView() const { return desktopWebView_.get(); }

    QCoro::Task<> startRegistration();
    QCoro::Task<> requestApiStatus(std::optional<QString> url = std::nullopt);
    // The click on "Fenster öffnen".
    void onOpenBrowserWindow();
    // The cancel buttons of the screen.
    void onUserAbort();
    QCoro::Task<> onRegister();
    QCoro::Task<> onRenewal();
    QCoro::Task<> onLogout();
    void externalWebGoTo(QString url);
    void goToIndexPage();
    // The back action; false keeps the screen.
    [[nodiscard]] bool onWillPop();
    // The embedded web view finished a page, or failed to load one.
    void onLoadStop(QString uri);
    void onLoadError(QString url, int code, QString description);
    void initWebViewController(WebViewController* controller);
    void updateMe();

    QCoro::Task<QString> _loadDataFromKeyServer(QString url);
    void _parseJson(const QString& text);
    QCoro::Task<> _registerParticipant(KeyData data);
    void closeBrowserWindow();
    void onCancel();
    // The browser window was closed by the user. (The name's spelling is
    // deliberate: it is the established name of this step.)
    void onWindowCosed();

    [[nodiscard]] static QString redactedDocument(const QString& text);

Q_SIGNALS:
    // updateMe: the screen redraws from this state.
    void changed();

private:
    void _setWebViewUrl(QString url);
    void _onOpenBrowserWindow(QString url);
    void _onOpenDesktopWindow(QString url);
    void _restoreDefaultsAfterCancel();
    void _delayedRequest();

    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };

    bool waitingForOpenWindowClick_ = false;
    // Deleted later: it may be what reports its own closing.
    std::unique_ptr<BrowserWindow, DeleteLater> desktopWebView_;

    const AppContext& context_;
};
