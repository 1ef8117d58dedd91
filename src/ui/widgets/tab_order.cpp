#include "ui/widgets/tab_order.h"

#include <QWidget>

#include <vector>

void TabOrder::moveToEnd(QWidget* part) {
    std::vector<QWidget*> controls;
    for (QWidget* each = part->nextInFocusChain(); each != part; each = each->nextInFocusChain()) {
        if (part->isAncestorOf(each)) {
            controls.push_back(each);
        }
    }
    if (controls.empty()) {
        return;
    }
    // The last control of the chain that is not in the part.
    QWidget* last = part->window()->previousInFocusChain();
    while (last == part || part->isAncestorOf(last)) {
        last = last->previousInFocusChain();
    }
    for (QWidget* control : controls) {
        QWidget::setTabOrder(last, control);
        last = control;
    }
}
