/*
 * Wraps a Qt WebEngine view so that a KeyManagerPageController can drive it through the
 * WebViewController interface. The constructor builds the profile, the page and the view, loads a
 * waiting page and only then registers itself with the controller. Load results travel back as
 * onLoadStop() or onLoadError(), and the destructor withdraws the registration.
 */
#include "ui/server_user_manager/embedded_web_view.h"

#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

const QString kTag = QStringLiteral("KeyManagerPage");

const QString kPlaceholder = QStringLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
    "body{font-family:sans-serif;text-align:center;margin-top:3em}"
    ".c{width:40px;height:40px;margin:1em auto;border:4px solid #ddd;"
    "border-top-color:#448aff;border-radius:50%;animation:s 1s linear infinite}"
    "@keyframes s{to{transform:rotate(360deg)}}</style></head>"
    "<body><h1>Lade...</h1><div class=\"c\"></div></body></html>");

// Pages of the verification service may use the camera and the microphone
// (identity checks by video); the user already chose to verify here.
class GrantingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // Sends the page's console lines to the app's debug log. The level is dropped, and the source
    // address goes through redactedUrl() first.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override {
        Log::d(kTag,
               QStringLiteral("console: %1 (%2:%3)").arg(message, redactedUrl(source)).arg(line));
    }
};

}  // namespace

EmbeddedWebView::EmbeddedWebView(KeyManagerPageController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    // Off the record: nothing the pages store outlives the screen.
    profile_ = new QWebEngineProfile(this);
    auto* page = new GrantingPage(profile_, this);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    connect(page, &QWebEnginePage::featurePermissionRequested, page,
            [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature,
                                           QWebEnginePage::PermissionGrantedByUser);
            });
    view_ = new QWebEngineView(this);
    view_->setPage(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        Log::d(kTag, QStringLiteral("onLoadStart: ") + redactedUrl(view_->url().toString()));
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // The controller is held weakly and may be gone when a load ends; the result is then
        // dropped.
        if (!controller_) {
            return;
        }
        const QString address = view_->url().toString();
        if (ok) {
            controller_->onLoadStop(address);
        } else {
            // loadFinished carries only a bool, so every failed load is reported with the same
            // code and text.
            controller_->onLoadError(address, -1, QStringLiteral("page could not be loaded"));
        }
    });
    // This counts as a page load too, so the handlers connected above also run for it.
    view_->setHtml(kPlaceholder);
    if (controller_) {
        // Comes last because the controller may call loadUrl() or clearCache() from here on, and
        // these need view_ and profile_.
        controller_->initWebViewController(this);
    }
}

EmbeddedWebView::~EmbeddedWebView() {
    // Withdraws only its own registration: if another view has registered since, that one stays in
    // place.
    if (controller_ && controller_->webViewController == this) {
        controller_->initWebViewController(nullptr);
    }
}

void EmbeddedWebView::loadUrl(const QString& url) {
    view_->load(QUrl(url));
}

// Drops cached files and visited links; the profile's cookies are not touched.
void EmbeddedWebView::clearCache() {
    profile_->clearHttpCache();
    profile_->clearAllVisitedLinks();
}
