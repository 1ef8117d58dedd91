#include "ui/shell/page.h"

Page::Page(QWidget* parent) : QWidget(parent) {}

QCoro::Task<bool> Page::onWillPop() {
    co_return true;
}
