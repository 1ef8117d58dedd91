/*
 * Leads the user through an identity verification and then registers the profile's account with
 * the credential it yields. requestApiStatus() is the hub: it fetches a status document, lets
 * _parseJson() fill redirect, urlStatus and keyData, and then shows a page, asks another address
 * or starts _registerParticipant(). While a browser window is open, a timer may repeat that round.
 * regStatus ends the rounds once it is finish, canceled or aborted, and keyServerRequest turns
 * away a round during a fetch. Coroutines check a QPointer after waiting, since the screen may be
 * gone.
 */
#include "controllers/server_user_manager/key_manager_page_controller.h"

#include "controllers/home/index_controller.h"
#include "controllers/server_user_manager/identity_registration.h"
#include "core/objects/verification_status_client.h"
#include "core/services/interaction.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <exception>

namespace {

// Takes the place of the document when a fetch fails; requestApiStatus() hands it to _parseJson()
// like any other text.
const QString kError = QStringLiteral("error");

QString orNull(const std::optional<QString>& text) {
    return text.value_or(QStringLiteral("null"));
}

// Scheme, port and path are dropped, so two addresses compare equal when only those differ. A text
// without a host gives an empty string.
QString hostOf(const QString& url) {
    return QUrl(url).host().toLower();
}

}  // namespace

QString regStatusName(RegStatus status) {
    switch (status) {
        case RegStatus::none:
            return QStringLiteral("RegStatus.none");
        case RegStatus::startLogin:
            return QStringLiteral("RegStatus.startLogin");
        case RegStatus::registerKeys:
            return QStringLiteral("RegStatus.registerKeys");
        case RegStatus::finish:
            return QStringLiteral("RegStatus.finish");
        case RegStatus::canceled:
            return QStringLiteral("RegStatus.canceled");
        case RegStatus::aborted:
            return QStringLiteral("RegStatus.aborted");
        case RegStatus::error:
            return QStringLiteral("RegStatus.error");
    }
    // With no default case above, a compiler can warn about a forgotten enumerator; only a value
    // that no case names gets here.
    return {};
}

KeyManagerPageController::KeyManagerPageController(const AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

KeyManagerPageController::~KeyManagerPageController() {
    // The window belongs to this verification; it does not stay behind alone.
    if (desktopWebView_) {
        // Disconnected first: closing can emit closed(), whose handler would run onWindowCosed()
        // on a controller that is being destroyed.
        desktopWebView_->disconnect(this);
        desktopWebView_->close();
    }
}

void KeyManagerPageController::updateMe() {
    Q_EMIT changed();
}

bool KeyManagerPageController::waitingForOpenWindowClick() const {
    Log::d(tag,
           QStringLiteral("get waitingForOpenWindowClick: ") +
               (waitingForOpenWindowClick_ ? QStringLiteral("true") : QStringLiteral("false")));
    return waitingForOpenWindowClick_;
}

void KeyManagerPageController::setWaitingForOpenWindowClick(bool value) {
    Log::d(tag, QStringLiteral("set waitingForOpenWindowClick(") +
                    (value ? QStringLiteral("true") : QStringLiteral("false")) + u')');
    waitingForOpenWindowClick_ = value;
}

QCoro::Task<> KeyManagerPageController::startRegistration() {
    Log::d(tag, QStringLiteral("startRegistration()"));
    _restoreDefaultsAfterCancel();
    setWaitingForOpenWindowClick(false);
    // Must be set before the request, which returns at once while an earlier run's finish,
    // canceled or aborted still stands.
    regStatus = RegStatus::startLogin;
    updateMe();
    co_await requestApiStatus();
}

// Forgetting urlStatus makes the next request start at the server's keyManager address again.
// regStatus and webTabIsOpen are not touched here; startRegistration() sets the former itself.
void KeyManagerPageController::_restoreDefaultsAfterCancel() {
    serverResponse = ServerResponse{};
    keyData.reset();
    keyServerRequest = false;
    showWebView = false;
    setWaitingForOpenWindowClick(false);
    externalRedirect = true;
    redirect.reset();
    urlStatus.reset();
    urlToOpen.clear();
}

// Runs one round of the verification. The address is `url` if given, else the last urlStatus, else
// the server's keyManager. Exceptions end in the log here, because several callers drop the task
// and would not notice them.
QCoro::Task<> KeyManagerPageController::requestApiStatus(std::optional<QString> url) {
    QPointer<KeyManagerPageController> self(this);
    try {
        Log::d(tag, QStringLiteral("requestApiStatus(url: ") + redactedUrl(url) +
                        QStringLiteral("): regStatus: ") + regStatusName(regStatus));
        // A call during a running fetch is dropped, not queued.
        if (regStatus == RegStatus::finish || regStatus == RegStatus::canceled ||
            regStatus == RegStatus::aborted || keyServerRequest) {
            co_return;
        }
        if (!apiServer) {
            Log::w(tag, QStringLiteral("requestApiStatus: no server"));
            co_return;
        }
        const QString address = url ? *url : urlStatus.value_or(apiServer->keyManager);
        Log::d(tag, QStringLiteral("requestApiStatus: _url: ") + redactedUrl(address));
        updateMe();

        const QString text = co_await _loadDataFromKeyServer(address);
        // The user may have canceled during the fetch; the document is then discarded unread.
        if (!self || regStatus == RegStatus::canceled) {
            co_return;
        }
        _parseJson(text);
        // _parseJson() has no return value and reports a failure through regStatus alone.
        if (regStatus == RegStatus::error) {
            co_return;
        }

        // A credential outranks a redirect. keyData may stem from an earlier document, as
        // _parseJson() keeps it when the new one has no profile.
        if (redirect && (!keyData || !keyData->credential)) {
            Log::d(tag, QStringLiteral("requestApiStatus; redirect != null"));
            if (webTabIsOpen) {
                co_return;
            }
            showWebView = true;
            // Remembered for later steps: when the redirect stays on the keyManager host this is
            // false, and onLoadStop() then waits for success=1 before it asks again.
            externalRedirect = hostOf(*redirect) != hostOf(apiServer->keyManager);
            keyServerRequest = false;
            updateMe();
            externalWebGoTo(*redirect);
            redirect.reset();
        } else {
            showWebView = false;
            updateMe();
            if (!keyData) {
                Log::d(tag, QStringLiteral("requestApiStatus; keyData == null => set regStatus = "
                                           "RegStatus.startLogin"));
                regStatus = RegStatus::startLogin;
                updateMe();
            } else if (!keyData->participantId.isEmpty()) {
                Log::d(tag, QStringLiteral("requestApiStatus; participantId: ") +
                                keyData->participantId);
                Log::d(tag, QStringLiteral("requestApiStatus; participantStatus: ") +
                                orNull(keyData->participantStatus));
                if (!keyData->credential) {
                    // A missing participantStatus compares unequal and so takes the renewal path,
                    // like any status other than "unregistered".
                    if (keyData->participantStatus == QStringLiteral("unregistered")) {
                        onRegister();
                    } else {
                        onRenewal();
                    }
                }
                // The fetch just started may have finished already (and may
                // even have left this screen).
                if (!self) {
                    co_return;
                }
                if (webTabIsOpen && externalRedirect) {
                    // The identity provider's page stays the user's to leave;
                    // this client only takes what its own service confirms.
                    closeBrowserWindow();
                } else {
                    if (webTabIsOpen) {
                        closeBrowserWindow();
                    }
                    keyServerRequest = false;
                    // Tested again, because the calls above can have replaced or cleared keyData.
                    if (keyData && keyData->credential) {
                        _registerParticipant(*keyData);
                    }
                }
            }
        }
        // Signals emitted above run their receivers' code, which may have destroyed the
        // controller.
        if (!self) {
            co_return;
        }
        // With the window open, a participant without a credential is asked about again. Without
        // any participant only the external window is polled; otherwise the next request is left
        // to onLoadStop(). Once there is a credential, no further round is scheduled.
        const bool keyDataWithoutCredential = keyData && !keyData->credential;
        if (webTabIsOpen && (keyDataWithoutCredential || (!keyData && useExternalWebView))) {
            Log::d(tag,
                   QStringLiteral("requestApiStatus; webTabIsOpen => DELAYED requestApiStatus"));
            // With `this` as context, the timer does nothing if the controller is destroyed before
            // it fires.
            QTimer::singleShot(pollDelayMs, this, &KeyManagerPageController::_delayedRequest);
        }
    } catch (const std::exception& exception) {
        Log::e(tag, QStringLiteral("requestApiStatus: ") + QString::fromUtf8(exception.what()));
    }
}

void KeyManagerPageController::_delayedRequest() {
    // The state may have changed during the delay, so it is checked before anything is asked.
    if (regStatus == RegStatus::canceled || regStatus == RegStatus::aborted) {
        return;
    }
    // After a redirect to another host, or with no participant yet, the status address is asked
    // again; for a known participant on the service's own host the register address is asked
    // instead.
    if (externalRedirect || !keyData) {
        const QString address = urlStatus.value_or(apiServer ? apiServer->keyManager : QString());
        Log::d(tag, QStringLiteral("delayed run: urlStatus: ") + redactedUrl(urlStatus) +
                        QStringLiteral(", _url: ") + redactedUrl(address));
        requestApiStatus(address);
    } else {
        onRegister();
    }
}

// Holds keyServerRequest for the length of the fetch, which is what keeps other rounds out. `url`
// is taken by value, so it stays valid across the wait.
QCoro::Task<QString> KeyManagerPageController::_loadDataFromKeyServer(QString url) {
    QPointer<KeyManagerPageController> self(this);
    keyServerRequest = true;
    Log::d(tag, QStringLiteral("_loadDataFromKeyServer; url: ") + redactedUrl(url));
    Result<QString> fetched = co_await VerificationStatusClient::fetch(url);
    if (!self) {
        co_return kError;
    }
    keyServerRequest = false;
    co_return fetched ? std::move(fetched).value() : kError;
}

QString KeyManagerPageController::redactedDocument(const QString& text) {
    return VerificationStatusClient::redactedDocument(text);
}

void KeyManagerPageController::_parseJson(const QString& text) {
    // The document can hold personal data and a credential, so only its redacted form is logged.
    const auto fail = [this, &text](const QString& cause) {
        Log::w(tag, QStringLiteral("_parseJson; parse error: ") + cause);
        Log::w(tag, QStringLiteral("_parseJson; jsonData: ") + redactedDocument(text));
        regStatus = RegStatus::error;
        updateMe();
    };
    Result<VerificationStatus> read = VerificationStatusClient::read(text);
    if (!read) {
        fail(read.error());
        return;
    }
    VerificationStatus& status = *read;
    // Overwritten even when the document has no redirect, so an old one cannot linger. urlStatus
    // and keyData, by contrast, keep their values when the document omits them.
    redirect = std::move(status.redirect);
    if (status.urlStatus) {
        urlStatus = std::move(status.urlStatus);
    }
    if (status.profile) {
        keyData = std::move(*status.profile);
    }
    if (status.credential) {
        // A credential may arrive in a later document than its participant: if the first brings
        // the profile and the second only the credential, it is added to the stored keyData. With
        // no participant from either, the document is refused.
        if (!keyData) {
            fail(QStringLiteral("a credential without a participant"));
            return;
        }
        keyData->credential = std::move(status.credential);
    }
    Log::d(tag, QStringLiteral("_parseJson; map:") + redactedDocument(text));
    Log::d(tag, QStringLiteral("_parseJson; redirect:") + redactedUrl(redirect));
    Log::d(tag, QStringLiteral("_parseJson; urlStatus:") + redactedUrl(urlStatus));
}

// Takes `data` by value because keyData can be replaced or cleared while the server is answering.
QCoro::Task<> KeyManagerPageController::_registerParticipant(KeyData data) {
    QPointer<KeyManagerPageController> self(this);
    try {
        Log::d(tag, QStringLiteral("_registerParticipant"));
        // Several rounds can deliver the same credential; a second call during or after a
        // registration must not submit the keys again.
        if (regStatus == RegStatus::registerKeys || regStatus == RegStatus::finish) {
            Log::d(tag, QStringLiteral("_registerParticipant -> regStatus: ") +
                            regStatusName(regStatus) + QStringLiteral(" -> ignore & return"));
            updateMe();
            co_return;
        }
        // Set before the wait, so that a call arriving meanwhile meets the check above.
        regStatus = RegStatus::registerKeys;
        serverResponse = ServerResponse::busyResponse();
        updateMe();

        IdentityRegistration outcome =
            co_await registerOwnIdentity(context_, apiServer, data.participantId, data.credential,
                                         QStringLiteral("_registerParticipant"));
        if (!self) {
            co_return;
        }
        // done() needs both the server's acceptance and a stored profile. Accepted but not stored
        // therefore ends as error, with the explanation in `answer`.
        regStatus = outcome.done() ? RegStatus::finish : RegStatus::error;
        serverResponse = std::move(outcome.answer);
        serverResponse.busy = false;
        updateMe();
    } catch (const std::exception& exception) {
        Log::e(tag, QStringLiteral("_registerParticipant: ") + QString::fromUtf8(exception.what()));
    }
}

// For the external window the address is only kept until the user's click reaches
// onOpenBrowserWindow(); the embedded view loads it straight away.
void KeyManagerPageController::externalWebGoTo(QString url) {
    if (useExternalWebView) {
        urlToOpen = url;
        setWaitingForOpenWindowClick(true);
        updateMe();
        return;
    }
    _setWebViewUrl(url);
}

void KeyManagerPageController::_setWebViewUrl(QString url) {
    Log::d(tag, QStringLiteral("_setUrl for WEB-VIEW: ") + redactedUrl(url));
    // closeBrowserWindow() sets this to null; nothing is loaded then.
    if (webViewController != nullptr) {
        webViewController->loadUrl(url);
    }
}

void KeyManagerPageController::onOpenBrowserWindow() {
    setWaitingForOpenWindowClick(false);
    // Must precede the opening: if no window can be made, onWindowCosed() is called at once and
    // cancels only while this flag is set.
    webTabIsOpen = true;
    updateMe();
    _onOpenBrowserWindow(urlToOpen);
    urlToOpen.clear();
    updateMe();
}

void KeyManagerPageController::_onOpenBrowserWindow(QString url) {
    Log::d(tag, QStringLiteral("_onOpenBrowserWindow(url: ") + redactedUrl(url) + u')');
    if (useExternalWebView) {
        _onOpenDesktopWindow(url);
    }
    // The first check waits pollDelayMs. If the user cancels before that, requestApiStatus()
    // returns without asking.
    QTimer::singleShot(pollDelayMs, this, [this] { requestApiStatus(); });
}

void KeyManagerPageController::_onOpenDesktopWindow(QString url) {
    Log::d(tag, QStringLiteral("_onOpenDesktopWindow()"));
    // The window is created on first use and reused afterwards, so closed() is connected once per
    // window.
    if (!desktopWebView_) {
        Interaction* ui = context_.ui;
        // release() hands the new window over to desktopWebView_, which owns it from here on.
        desktopWebView_.reset(ui != nullptr ? ui->newBrowserWindow().release() : nullptr);
        if (!desktopWebView_) {
            Log::w(tag, QStringLiteral("_onOpenDesktopWindow: no browser window here"));
            // Having no window counts as the user closing it: the verification is canceled instead
            // of waiting for a page nobody sees.
            onWindowCosed();
            return;
        }
        connect(desktopWebView_.get(), &BrowserWindow::closed, this, [this] {
            Log::d(tag, QStringLiteral("desktopWebView!.onClose.whenComplete"));
            onWindowCosed();
        });
    }
    desktopWebView_->open(url);
}

void KeyManagerPageController::onWindowCosed() {
    Log::d(tag, QStringLiteral("---------onWindowCosed(); regStatus:") + regStatusName(regStatus));
    // Tells the user's closing from the controller's own, since closeBrowserWindow() lowers the
    // flag before it closes the window.
    if (webTabIsOpen) {
        onCancel();
    }
}

void KeyManagerPageController::closeBrowserWindow() {
    Log::d(tag, QStringLiteral("closeBrowserWindow"));
    // Lowered first, because close() can emit closed(); with the flag still set, onWindowCosed()
    // would cancel a verification that is merely done with its window.
    webTabIsOpen = false;
    if (useExternalWebView) {
        if (desktopWebView_) {
            // Its profile is off the record: nothing it stored outlives it.
            desktopWebView_->close();
            desktopWebView_.reset();
        }
        return;
    }
    showWebView = false;
    if (webViewController != nullptr) {
        webViewController->clearCache();
    }
    // The pointer is only let go, not deleted; the controller does not own the view.
    webViewController = nullptr;
}

// With participantStatus "complete" regStatus is kept, so a registration under way can still reach
// finish. In any other case, also without keyData, it becomes canceled. The window is closed
// either way.
void KeyManagerPageController::onCancel() {
    if (!keyData || keyData->participantStatus != QStringLiteral("complete")) {
        Log::d(tag, QStringLiteral("---------onCancel(); regStatus:") + regStatusName(regStatus));
        regStatus = RegStatus::canceled;
    } else {
        Log::d(tag, QStringLiteral("---------onCancel() STATUS_COMPLETE, regStatus:") +
                        regStatusName(regStatus));
    }
    closeBrowserWindow();
    setWaitingForOpenWindowClick(false);
    updateMe();
}

void KeyManagerPageController::onUserAbort() {
    Log::d(tag, QStringLiteral("---------onUserAbort(); regStatus:") + regStatusName(regStatus));
    // Set here because onCancel() would leave regStatus unchanged for a "complete" participant.
    regStatus = RegStatus::canceled;
    onCancel();
}

QCoro::Task<> KeyManagerPageController::onRegister() {
    Log::d(tag, QStringLiteral("onRegister"));
    // Without a register address this is empty, and requestApiStatus() falls back to urlStatus or
    // keyManager; onRenewal() and onLogout() rely on the same fallback.
    const std::optional<QString> url = keyData ? keyData->urlRegister : std::nullopt;
    co_await requestApiStatus(url);
}

QCoro::Task<> KeyManagerPageController::onRenewal() {
    Log::d(tag, QStringLiteral("onRenewal"));
    const std::optional<QString> url = keyData ? keyData->urlRenewal : std::nullopt;
    co_await requestApiStatus(url);
}

QCoro::Task<> KeyManagerPageController::onLogout() {
    Log::d(tag, QStringLiteral("onLogout"));
    const std::optional<QString> url = keyData ? keyData->urlLogout : std::nullopt;
    // The task starts running at once, so the request goes out with the logout address before
    // keyData is cleared. Clearing it before waiting means the answer is judged without the old
    // participant: unless it brings a profile or a redirect, the state returns to startLogin.
    QCoro::Task<> request = requestApiStatus(url);
    keyData.reset();
    co_await std::move(request);
}

void KeyManagerPageController::goToIndexPage() {
    context_.showNewHomeScreen();
}

// After finish a new home screen is shown and false is returned. Otherwise the state becomes
// aborted, which keeps later timer rounds from asking, and true is returned.
bool KeyManagerPageController::onWillPop() {
    if (regStatus == RegStatus::finish) {
        goToIndexPage();
        return false;
    }
    regStatus = RegStatus::aborted;
    closeBrowserWindow();
    return true;
}

void KeyManagerPageController::onLoadStop(QString uri) {
    Log::d(tag, QStringLiteral("onLoadStop()"));
    if (!apiServer) {
        return;
    }
    const QUrl url(uri);
    // Pages of other hosts, such as an identity provider's, say nothing about the status here.
    if (url.host().toLower() != hostOf(apiServer->keyManager)) {
        return;
    }
    // After a redirect to another host, arriving back on the service's host is enough. On the
    // service's own pages only success=1 counts; success=0 or no such item asks nothing.
    if (!externalRedirect) {
        const QUrlQuery query(url);
        const QString success =
            query.hasQueryItem(QStringLiteral("success"))
                ? query.queryItemValue(QStringLiteral("success"), QUrl::FullyDecoded)
                : QStringLiteral("0");
        if (success != QStringLiteral("1")) {
            return;
        }
    }
    requestApiStatus();
}

void KeyManagerPageController::onLoadError(QString url, int code, QString description) {
    Log::w(tag, QStringLiteral("onLoadError: ") + redactedUrl(url));
    serverResponse.statusCode = code;
    // arg() is applied before the description is appended, so a "%1" inside the description stays
    // as it is. Code 404 with "Not Found" gives "404: Not Found".
    serverResponse.setErrorMessage(QStringLiteral("%1: ").arg(code) + description);
    updateMe();
}

// The view is borrowed: it must stay valid until closeBrowserWindow() drops the pointer or another
// call replaces it.
void KeyManagerPageController::initWebViewController(WebViewController* controller) {
    webViewController = controller;
}
