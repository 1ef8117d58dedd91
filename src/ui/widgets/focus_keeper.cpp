/*
 * Records the focused control of a screen on construction and hands the focus back in restore(). A
 * control is recognised again by object name and position, so a keeper has to be built before the
 * redraw that replaces it. Guarded pointers let the screen and its controls be deleted in between.
 * A separate helper reactivates a dialog's owner window once the dialog finishes.
 */
#include "ui/widgets/focus_keeper.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

namespace {

// The focused control, or the nearest container of it with a name.
QWidget* namedHolder(const QWidget* screen, QWidget* focused) {
    // Stops below the screen, so the screen's own name never counts as a match.
    for (QWidget* each = focused; each != nullptr && each != screen; each = each->parentWidget()) {
        if (!each->objectName().isEmpty()) {
            return each;
        }
    }
    return nullptr;
}

QWidget* firstTabStop(QWidget* holder) {
    if ((holder->focusPolicy() & Qt::TabFocus) != 0) {
        return holder;
    }
    for (QWidget* child : holder->findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) != 0 && child->isVisibleTo(holder)) {
            return child;
        }
    }
    // With no Tab stop inside, the holder itself is the target.
    return holder;
}

// A control added just now is shown by its layout only on the next pass; shown
// at once, it can take the focus now (a hidden one would get it only if
// nothing else took the focus meanwhile).
void showIfPending(QWidget* control, const QWidget* screen) {
    std::vector<QWidget*> chain;
    for (QWidget* each = control; each != nullptr && each != screen; each = each->parentWidget()) {
        chain.push_back(each);
    }
    // Runs from the outermost container inwards, so that each parent is shown before its child.
    // Widgets hidden on purpose carry the explicit attribute and stay hidden.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->isHidden() && !(*it)->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            (*it)->show();
        }
    }
}

}  // namespace

QWidget* FocusKeeper::focusIn(const QWidget* screen) {
    QWidget* focused = screen->window()->focusWidget();
    return focused != nullptr && screen->isAncestorOf(focused) ? focused : nullptr;
}

FocusKeeper::FocusKeeper(QWidget* screen) : screen_(screen) {
    QWidget* focused = focusIn(screen);
    if (focused == nullptr || focused == screen) {
        return;
    }
    focused_ = focused;
    QWidget* holder = namedHolder(screen, focused);
    if (holder == nullptr) {
        // Without a name no successor can be found, but focused_ is already set, so restore() can
        // still return to the same control.
        return;
    }
    name_ = holder->objectName();
    const QList<QWidget*> named = screen->findChildren<QWidget*>(name_);
    for (QWidget* each : named) {
        before_.emplace_back(each);
    }
    place_ = named.indexOf(holder);
}

QWidget* FocusKeeper::_successor() const {
    if (!screen_ || place_ < 0) {
        return nullptr;
    }
    std::vector<QWidget*> fresh;
    for (QWidget* each : screen_->findChildren<QWidget*>(name_)) {
        // Old controls that are still alive, for example while waiting for deferred deletion, are
        // skipped here. A deleted one has become null in before_, so a new control at the same
        // address is not mistaken for it.
        const bool old = std::any_of(before_.begin(), before_.end(),
                                     [each](const QPointer<QWidget>& was) { return was == each; });
        if (!old) {
            fresh.push_back(each);
        }
    }
    if (fresh.empty()) {
        return nullptr;
    }
    // The place is clamped to the last new control: place 2 with two new ones picks index 1.
    return firstTabStop(fresh[std::min(std::size_t(place_), fresh.size() - 1)]);
}

bool FocusKeeper::restore() const {
    QWidget* target = _successor();
    // The old control is used only when there is no successor. Visibility is asked relative to the
    // screen, so a screen that is itself hidden does not rule it out.
    if (target == nullptr && focused_ && screen_ && focused_->isVisibleTo(screen_)) {
        target = focused_;
    }
    if (target == nullptr || !target->isEnabled()) {
        return false;
    }
    if (screen_->isVisible()) {
        showIfPending(target, screen_);
    }
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

void activateOwnerOnClose(QDialog* dialog) {
    // The dialog is also the connection's context, so the captured pointer is not used after its
    // deletion.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        QWidget* owner =
            dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : nullptr;
        if (owner != nullptr && owner->isVisible() && QApplication::activeWindow() != owner) {
            owner->activateWindow();
        }
    });
}
