/*
 * Installs one event filter on the whole application that turns a plain Enter on a focused,
 * enabled push or tool button into a click. Other events pass through, as the filter returns false
 * for them.
 */
#include "ui/shell/keyboard_activation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

class EnterPressesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the number pad carries KeypadModifier, so that one is masked out; Ctrl+Enter
        // keeps a modifier and passes through.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        // Check boxes and radio buttons are ticked with Space only.
        QAbstractButton* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr) {
            button = qobject_cast<QToolButton*>(watched);
        }
        if (button == nullptr || !button->hasFocus() || !button->isEnabled()) {
            return false;
        }
        button->click();
        // True stops the event here, so the button does not receive the same key press as well.
        return true;
    }
};

}  // namespace

void KeyboardActivation::install() {
    static EnterPressesButtons* filter = nullptr;
    if (filter != nullptr) {
        return;
    }
    filter = new EnterPressesButtons(qApp);
    qApp->installEventFilter(filter);
}
