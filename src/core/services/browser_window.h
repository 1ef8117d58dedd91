#pragma once
// The separate browser window in which the user proves their identity to a
// verification service. The desktop runs it as its own program
// (trelvo-browser): the web engine that renders an identity provider's pages
// stays out of the process that holds the unlocked keys, and its crash is a
// closed window, not a lost profile.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <memory>

class BrowserWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the window on `url`, or shows `url` in it when it is open.
    virtual void open(QString url) = 0;
    // Closes the window; `closed` follows once it is gone.
    virtual void close() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;

Q_SIGNALS:
    // The window is gone, closed by the user, by the program or by a crash.
    void closed();
};

// The window as a trelvo-browser process: the process ending is the window
// closing. The address goes to the browser as the first line of its standard
// input, never on its command line. The browser ends by itself when its
// standard input closes, so a window never outlives the client that opened it.
class BrowserWindowProcess : public BrowserWindow {
    Q_OBJECT
public:
    explicit BrowserWindowProcess(QObject* parent = nullptr);
    ~BrowserWindowProcess() override;

    void open(QString url) override;
    void close() override;
    [[nodiscard]] bool isOpen() const override;

    // The trelvo-browser of the running program (see programFor).
    [[nodiscard]] static QString program();
    // The trelvo-browser for a program in `programDir`: beside it (a build
    // tree), else in the installation's helper folder next to its bin folder,
    // else the one of the build.
    [[nodiscard]] static QString programFor(const QString& programDir);
    [[nodiscard]] qint64 processId() const { return process_ ? process_->processId() : 0; }

private:
    void _ended();
    // Hands a running process over to end by itself; this window forgets it.
    void _letGo();

    std::unique_ptr<QProcess> process_;
    // A browser that does not leave when asked is ended.
    QTimer terminateTimer_;
};
