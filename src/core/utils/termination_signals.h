#pragma once
// Turns the requests to end the program that arrive as signals (SIGTERM at
// log-out, SIGINT from Ctrl+C, SIGHUP when the terminal closes) into a Qt
// signal on the event loop, so that the program can end as it does when its
// window is closed. Elsewhere than on Unix the platform ends the program
// through its windows, and this object never fires.

#include <QObject>
#include <QSocketNotifier>

#include <memory>

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; only one object may live at a time.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives the signals their default handling back.
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};
