#pragma once
// The status symbol of a voting as data; the page draws it.

#include <QString>
#include <QtGlobal>

struct StatusIcon {
    // A Material symbol name, e.g. "stop_circle_outlined".
    QString symbol;
    // 0xAARRGGBB, ready for QColor::fromRgba (the core has no Gui module).
    quint32 argb = 0;

    friend bool operator==(const StatusIcon&, const StatusIcon&) = default;
};
