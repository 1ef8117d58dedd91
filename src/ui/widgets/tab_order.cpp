#include "ui/widgets/tab_order.h"

#include <QWidget>

#include <vector>

void TabOrder::moveToEnd(QWidget* part) {
    // The toolkit orders only controls that take the focus at all.
    const auto takesFocus = [](const QWidget* widget) {
        return widget->focusPolicy() != Qt::NoFocus;
    };
    std::vector<QWidget*> controls;
    for (QWidget* each = part->nextInFocusChain(); each != part; each = each->nextInFocusChain()) {
        if (part->isAncestorOf(each) && takesFocus(each)) {
            controls.push_back(each);
        }
    }
    // The last control of the chain that is not in the part.
    QWidget* last = part->window()->previousInFocusChain();
    while (last != part->window() &&
           (last == part || part->isAncestorOf(last) || !takesFocus(last))) {
        last = last->previousInFocusChain();
    }
    if (controls.empty() || !takesFocus(last)) {
        return;
    }
    for (QWidget* control : controls) {
        QWidget::setTabOrder(last, control);
        last = control;
    }
}
