#pragma once
// The one window of trelvo-browser: the page, its address (read-only) and a
// reload button. Its profile is off the record, so cookies, cache and
// storage of the pages never reach the disk and end with the process.

#include <QMainWindow>
#include <QUrl>

class QLineEdit;
class QWebEngineProfile;
class QWebEngineView;

class BrowserMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit BrowserMainWindow(const QUrl& url, QWidget* parent = nullptr);
    ~BrowserMainWindow() override;

    [[nodiscard]] QWebEngineView* view() const { return view_; }

private:
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QLineEdit* address_ = nullptr;
};
