#pragma once
// The moment the window's first frame has been drawn. Work that the first
// frame does not need (the update check, with the TLS set-up and the network
// it brings) waits for it, so that the window is on the screen first.

#include <QObject>

#include <QCoro/QCoroTask>

class QWidget;

class FirstFrame : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Watches `window` until it has painted once.
    void watch(QWidget* window);
    [[nodiscard]] bool drawn() const { return drawn_; }
    // Returns once the first frame has been drawn (at once if it has been).
    QCoro::Task<> waitUntilDrawn();

Q_SIGNALS:
    void wasDrawn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_ = nullptr;
    bool drawn_ = false;
};
