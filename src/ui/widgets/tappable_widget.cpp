/*
 * Turns a left click or Space/Enter into one call of the stored action. Press and release share
 * `pressed_`, and both input paths end in `tap`.
 */
#include "ui/widgets/tappable_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

TappableWidget::TappableWidget(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void TappableWidget::mousePressEvent(QMouseEvent* event) {
    if (!onTap_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    update();
    event->accept();
}

void TappableWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the action runs, because nothing of this object may be touched once `tap` has
    // perhaps deleted it. A release outside the rectangle only ends the pressed look, so dragging
    // off cancels the click.
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) {
        tap();
    }
}

void TappableWidget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (onTap_ && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TappableWidget::tap() {
    // A copy: the action may rebuild the screen and delete this control.
    const auto onTap = onTap_;
    onTap();
}
