#include "ui/widgets/scroll_body.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 4;
constexpr int kSpacing = 6;

}  // namespace

ScrollBody::ScrollBody(const QList<QWidget*>& children, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // A stop without a name that does nothing; the controls inside are the stops.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    // Always there, so that the content does not jump sideways when it
    // grows past the window.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollBodyContent"));
    layout_ = new QVBoxLayout(content);
    layout_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout_->setSpacing(kSpacing);
    layout_->addStretch(1);
    setWidget(content);
    for (QWidget* child : children) {
        addWidget(child);
    }
}

void ScrollBody::addWidget(QWidget* child) {
    // In front of the closing stretch, which keeps short bodies at the top.
    layout_->insertWidget(layout_->count() - 1, child);
}

void ScrollBody::clear() {
    while (layout_->count() > 1) {
        QLayoutItem* item = layout_->takeAt(0);
        if (QWidget* child = item->widget()) {
            child->deleteLater();
        }
        delete item;
    }
}
