/*
 * Takes a share of the window's width and caps it: 1000 gives 800, or 920 on mobile. The desktop
 * cap applies from 2125 on.
 */
#include "ui/widgets/field_box_max_width.h"

#include <QWidget>

#include <algorithm>

double fieldBoxMaxWidth(double windowWidth, bool mobile) {
    constexpr double kMaxWidth = 1700;
    return std::min(windowWidth * (mobile ? 0.92 : 0.8), kMaxWidth);
}

int fieldBoxMaxWidth(const QWidget* widget) {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    constexpr bool kMobile = true;
#else
    constexpr bool kMobile = false;
#endif
    return int(fieldBoxMaxWidth(widget->window()->width(), kMobile));
}
