#pragma once
// The web view inside the verification screen, on platforms without a
// browser window of their own (macOS). It shows a waiting page until the
// controller gives it the first address and reports every finished page.

#include "controllers/server_user_manager/key_manager_page_controller.h"

#include <QPointer>
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

class EmbeddedWebView : public QWidget, public WebViewController {
    Q_OBJECT
public:
    explicit EmbeddedWebView(KeyManagerPageController* controller, QWidget* parent = nullptr);
    ~EmbeddedWebView() override;

    void loadUrl(const QString& url) override;
    void clearCache() override;

private:
    QPointer<KeyManagerPageController> controller_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
};
