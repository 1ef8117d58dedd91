#pragma once
// Icons drawn as vectors so that they look the same on every platform and at
// every scale, without an icon theme: the common controls' own ones, those
// several screens share, and `drawn` for a screen's own drawings.

#include <QColor>
#include <QIcon>
#include <QPen>

#include <functional>

class QPainter;

class Icons {
public:
    // Paints on the 24 x 24 design grid.
    using Draw = std::function<void(QPainter&)>;
    // How an icon looks in a disabled control.
    enum class WhenDisabled { unchanged, faded };

    // An icon drawn by `draw` on the design grid, scaled to the size asked for.
    [[nodiscard]] static QIcon drawn(Draw draw, WhenDisabled disabled = WhenDisabled::unchanged);
    // A pen with round ends and joins, the strokes of every drawn icon.
    [[nodiscard]] static QPen strokePen(const QColor& color, double width);

    // An eye, crossed out when `crossed` (the text is hidden).
    [[nodiscard]] static QIcon eye(QColor color, bool crossed);
    // A cross in a filled circle.
    [[nodiscard]] static QIcon closeCircle(QColor color);
    // An arrow pointing to the leading edge.
    [[nodiscard]] static QIcon arrowBack(QColor color);
    // A circular arrow: fetch again.
    [[nodiscard]] static QIcon refresh(QColor color);
    // Three bars: the menu of a screen, with `overlay` (a badge) drawn over them.
    [[nodiscard]] static QIcon menu(QColor color, Draw overlay = {});
    // A calendar page: an event.
    [[nodiscard]] static QIcon calendar(QColor color);
};
