#pragma once
// Busy indicators in the program's three sizes, the busy cover that screens
// put over their body while their controller works, and a centring row.

#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/loader_box.h"

class Widgets {
public:
    [[nodiscard]] static BusyIndicator* loaderS(QWidget* parent = nullptr);
    [[nodiscard]] static BusyIndicator* loaderM(QWidget* parent = nullptr);
    [[nodiscard]] static BusyIndicator* loaderL(QWidget* parent = nullptr);
    // Takes `body` into a new LoaderBox, covered while `busy`.
    [[nodiscard]] static LoaderBox* loaderBox(QWidget* body, bool busy, QWidget* parent = nullptr);
    // A row with `child` in the middle, as wide as there is room up to the
    // child's maximum width.
    [[nodiscard]] static QWidget* centred(QWidget* child);
};
