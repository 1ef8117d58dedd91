#include "ui/shell/page.h"

#include "ui/widgets/my_app_bar.h"

#include <QTimer>
#include <QVBoxLayout>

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

QVBoxLayout* Page::setUpFrame(const TitleBar& titleBar, QWidget* body, QWidget* host) {
    auto* bar = new MyAppBar(titleBar.title, titleBar.actions, titleBar.isStartPage);
    setAppBar(bar);
    auto* column = new QVBoxLayout(host != nullptr ? host : this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    if (body != nullptr) {
        column->addWidget(body, 1);
    }
    return column;
}
