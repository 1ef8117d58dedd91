#pragma once
// The few icons the common controls need, drawn as vectors so that they look
// the same on every platform and at every scale, without an icon theme.

#include <QColor>
#include <QIcon>

class Icons {
public:
    // An eye, crossed out when `crossed` (the text is hidden).
    [[nodiscard]] static QIcon eye(QColor color, bool crossed);
    // A cross in a filled circle.
    [[nodiscard]] static QIcon closeCircle(QColor color);
    // An arrow pointing to the leading edge.
    [[nodiscard]] static QIcon arrowBack(QColor color);
};
