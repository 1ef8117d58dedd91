#include "ui/widgets/widgets.h"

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
