#include "ui/shell/first_frame.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

void FirstFrame::watch(QWidget* window) {
    window_ = window;
    window->installEventFilter(this);
}

QCoro::Task<> FirstFrame::waitUntilDrawn() {
    if (drawn_) {
        co_return;
    }
    co_await qCoro(this, &FirstFrame::wasDrawn);
}

bool FirstFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Paint && !drawn_) {
        window_->removeEventFilter(this);
        // The frame is handed to the screen when the paint returns: the
        // waiting work starts from the event loop after it.
        QTimer::singleShot(0, this, [this] {
            drawn_ = true;
            Q_EMIT wasDrawn();
        });
    }
    return QObject::eventFilter(watched, event);
}
