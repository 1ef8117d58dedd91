/*
 * Supplies painting functions to Icons::drawn; their shapes lie within a 24 by 24 square and take
 * only the colour from the caller.
 */
#include "ui/event/event_icons.h"

#include "ui/widgets/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Head and shoulders of one person, centred at x, the head's top at y.
void drawPerson(QPainter& p, double x, double y, double scale) {
    p.drawEllipse(QPointF(x, y + 3.2 * scale), 3.2 * scale, 3.2 * scale);
    QPainterPath body;
    // The curve does not reach its control points: it peaks at top + 2.375 * scale, about 10.2
    // units below y, while the head ends at 6.4.
    const double top = y + 7.8 * scale;
    body.moveTo(x - 6 * scale, top + 6.5 * scale);
    body.cubicTo(x - 6 * scale, top + 1 * scale, x + 6 * scale, top + 1 * scale, x + 6 * scale,
                 top + 6.5 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

}  // namespace

QIcon EventIcons::group(QColor color) {
    return Icons::drawn([color](QPainter& p) {
        p.setPen(Qt::NoPen);
        // The rear person is painted first at 60 % of the opacity, so the front one covers the
        // overlap.
        QColor back = color;
        back.setAlphaF(color.alphaF() * 0.6);
        p.setBrush(back);
        drawPerson(p, 16.5, 3.5, 0.85);
        p.setBrush(color);
        drawPerson(p, 8.5, 4.5, 1.0);
    });
}

QIcon EventIcons::check(QColor color) {
    return Icons::drawn([color](QPainter& p) {
        p.setPen(Icons::strokePen(color, 2.6));
        p.setBrush(Qt::NoBrush);
        QPainterPath mark;
        mark.moveTo(4.5, 12.5);
        mark.lineTo(9.5, 17.5);
        mark.lineTo(19.5, 6.5);
        p.drawPath(mark);
    });
}

QIcon EventIcons::badge(QColor color) {
    return Icons::drawn([color](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPainterPath card;
        card.addRoundedRect(QRectF(2, 6, 20, 15), 2, 2);
        // The clip at the top of the card.
        card.addRoundedRect(QRectF(9.5, 2.5, 5, 5), 1, 1);
        // The default odd-even fill leaves the overlap of card and clip, y 6 to 7.5, open.
        p.drawPath(card);
        // Photo and text lines are cut out of the card.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        // Clear mode makes the covered pixels transparent whatever the brush, so nothing coloured
        // can follow without resetting the mode.
        p.drawEllipse(QPointF(8, 12.5), 2.2, 2.2);
        QPainterPath shoulders;
        shoulders.moveTo(4, 18.5);
        shoulders.cubicTo(4, 14.8, 12, 14.8, 12, 18.5);
        shoulders.closeSubpath();
        p.drawPath(shoulders);
        p.drawRect(QRectF(14, 11, 5.5, 1.6));
        p.drawRect(QRectF(14, 14.5, 5.5, 1.6));
    });
}
