#include "ui/widgets/action_button.h"

#include <utility>

ActionButton::ActionButton(QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        // A copy: the action may replace itself (a screen redraws on click).
        if (const Action action = action_) {
            action();
        }
    });
    updateEnabled();
}

void ActionButton::setAction(Action action) {
    action_ = std::move(action);
    updateEnabled();
}

void ActionButton::updateEnabled() {
    setEnabled(hasAction());
}
