/*
 * Small factories that fix the sizes of busy indicators and wrap widgets.
 */
#include "ui/widgets/widgets.h"

#include <QHBoxLayout>

BusyIndicator* Widgets::loaderS(QWidget* parent) {
    return new BusyIndicator(25, parent);
}

BusyIndicator* Widgets::loaderM(QWidget* parent) {
    return new BusyIndicator(35, parent);
}

BusyIndicator* Widgets::loaderL(QWidget* parent) {
    return new BusyIndicator(40, parent);
}

LoaderBox* Widgets::loaderBox(QWidget* body, bool busy, QWidget* parent) {
    return new LoaderBox(body, busy, parent);
}

QWidget* Widgets::centred(QWidget* child) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    // The factor 1000 against 1 and 1 gives the child nearly all the width until its maximum; the
    // side stretches share the rest equally.
    layout->addWidget(child, 1000);
    layout->addStretch(1);
    return row;
}
