#pragma once
// A browser window for controller tests behind the same interface as the
// trelvo-browser process: it records the addresses it was given, and its
// closing reaches the controller on a later turn of the event loop, as the
// end of a process does. The test closes it "by hand" with userCloses().

#include "core/services/browser_window.h"

#include <QStringList>
#include <QTimer>

#include <functional>

class FakeBrowserWindow : public BrowserWindow {
public:
    using BrowserWindow::BrowserWindow;

    void open(QString url) override {
        openedUrls.append(url);
        open_ = true;
    }
    // Closing a window that is gone already does nothing, as with the process.
    void close() override {
        if (!open_) {
            return;
        }
        ++closeRequests;
        if (onCloseRequest) {
            onCloseRequest();
        }
        _end();
    }
    [[nodiscard]] bool isOpen() const override { return open_; }

    // The user closes the window.
    void userCloses() { _end(); }

    QStringList openedUrls;
    int closeRequests = 0;
    // Runs when the program closes the window (the window may be gone soon after).
    std::function<void()> onCloseRequest;

private:
    void _end() {
        if (!open_) {
            return;
        }
        open_ = false;
        QTimer::singleShot(0, this, [this] { Q_EMIT closed(); });
    }

    bool open_ = false;
};
