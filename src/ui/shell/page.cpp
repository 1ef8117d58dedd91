#include "ui/shell/page.h"

#include <QTimer>

Page::Page(QWidget* parent) : QWidget(parent) {}

QCoro::Task<bool> Page::onWillPop() {
    co_return true;
}

void Page::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) {
        return;
    }
    shown_ = true;
    QTimer::singleShot(0, this, [this] { onFirstFrame(); });
}
