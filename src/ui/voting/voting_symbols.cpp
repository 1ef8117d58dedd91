/*
 * Draws each symbol with painter calls on a grid of 24 by 24 units, with y growing downwards, and
 * hands the drawing to Icons::drawn to make an icon of it. The small functions above the class
 * methods draw single shapes and change the painter's pen, brush or mode without restoring them,
 * so the order of calls matters. The lambdas capture colours and names by value and so do not
 * depend on the caller's variables.
 */
#include "ui/voting/voting_symbols.h"

#include "ui/widgets/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Strokes with whatever pen the caller has set. The brush is switched off because an open path
// would otherwise be filled as a triangle, which in checkCircle would cut out more than the tick.
void drawCheck(QPainter& p) {
    QPainterPath check;
    check.moveTo(7, 12.5);
    check.lineTo(10.5, 16);
    check.lineTo(17, 9);
    p.setBrush(Qt::NoBrush);
    p.drawPath(check);
}

// A radius of 9 and a stroke 2 wide reach 10 from the centre, as far as the filled discs do.
void outlinedCircle(QPainter& p, const QColor& color) {
    p.setPen(Icons::strokePen(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9, 9);
}

void stopCircle(QPainter& p, const QColor& color) {
    outlinedCircle(p, color);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRect(QRectF(8.5, 8.5, 7, 7));
}

void checkCircleOutlined(QPainter& p, const QColor& color) {
    outlinedCircle(p, color);
    p.setPen(Icons::strokePen(color, 2));
    drawCheck(p);
}

// The three bars stand on one line: 10 + 10, 4 + 16 and 13 + 7 all end at 20.
void barChart(QPainter& p, const QColor& color) {
    p.setPen(Icons::strokePen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 10, 4, 10));
    p.drawRect(QRectF(10, 4, 4, 16));
    p.drawRect(QRectF(16, 13, 4, 7));
}

void playCircle(QPainter& p, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    // From here on drawing erases to transparent, so the disc has to be painted before. The black
    // of the fill never shows.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    QPainterPath play;
    play.moveTo(10, 7.5);
    play.lineTo(16.5, 12);
    play.lineTo(10, 16.5);
    play.closeSubpath();
    p.fillPath(play, Qt::black);
}

void deviceUnknown(QPainter& p, const QColor& color) {
    p.setPen(Icons::strokePen(color, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6, 2, 12, 20), 2, 2);
    QFont font;
    // A size in pixels follows the painter's units, so the question mark keeps its proportion to
    // the outline; a point size would depend on the screen's resolution.
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(6, 4, 12, 16), Qt::AlignCenter, QStringLiteral("?"));
}

}  // namespace

QIcon VotingSymbols::ballotBox(QColor color) {
    return Icons::drawn([color](QPainter& p) {
        p.setPen(Icons::strokePen(color, 1.8));
        p.setBrush(Qt::NoBrush);
        // The ballot, tilted, half in the box.
        p.save();
        // Sheet and tick are given around the new origin and so tilt together, 12 degrees
        // anticlockwise. The restore below keeps the box upright.
        p.translate(12, 9);
        p.rotate(-12);
        p.drawRect(QRectF(-5, -7, 10, 10));
        QPainterPath check;
        check.moveTo(-2.5, -2);
        check.lineTo(-0.5, 0);
        check.lineTo(3, -4);
        p.drawPath(check);
        p.restore();
        // The box with its slot.
        p.drawLine(QPointF(3, 14), QPointF(21, 14));
        p.drawRect(QRectF(3, 14, 18, 7));
    });
}

QIcon VotingSymbols::calendarBlocked(QColor color) {
    return Icons::drawn([color](QPainter& p) {
        p.setPen(Icons::strokePen(color, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 5, 18, 16), 1.5, 1.5);
        p.drawLine(QPointF(3, 9.5), QPointF(21, 9.5));
        p.drawLine(QPointF(8, 2.5), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 2.5), QPointF(16, 6.5));
        p.drawLine(QPointF(9.5, 12.5), QPointF(14.5, 17.5));
        p.drawLine(QPointF(14.5, 12.5), QPointF(9.5, 17.5));
    });
}

QIcon VotingSymbols::checkCircle(QColor color) {
    return Icons::drawn([color](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 10, 10);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Icons::strokePen(Qt::black, 2.2));
        drawCheck(p);
    });
}

// Names must match exactly; any other name, an empty one too, gets the question mark of
// deviceUnknown.
QIcon VotingSymbols::status(const StatusIcon& icon) {
    const QColor color = QColor::fromRgba(icon.argb);
    const QString name = icon.symbol;
    return Icons::drawn([color, name](QPainter& p) {
        if (name == QStringLiteral("stop_circle_outlined")) {
            stopCircle(p, color);
        } else if (name == QStringLiteral("check_circle_outlined")) {
            checkCircleOutlined(p, color);
        } else if (name == QStringLiteral("bar_chart_outlined")) {
            barChart(p, color);
        } else if (name == QStringLiteral("play_circle_filled")) {
            playCircle(p, color);
        } else {
            deviceUnknown(p, color);
        }
    });
}

QIcon VotingSymbols::thumb(QColor color, bool up) {
    return Icons::drawn([color, up](QPainter& p) {
        if (!up) {
            // The same hand, turned over.
            p.translate(24, 24);
            // Together with the shift this turns the hand about the centre, (x, y) becoming (24 -
            // x, 24 - y). It is no mirror image: the cuff moves from x 2 to 5.5 over to 18.5 to
            // 22.
            p.rotate(180);
        }
        p.setPen(Icons::strokePen(color, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 10, 3.5, 11));
        QPainterPath hand;
        hand.moveTo(8, 10);
        hand.lineTo(12.5, 3);
        hand.quadTo(14.8, 3.4, 14.3, 6);
        hand.lineTo(13.5, 9.5);
        hand.lineTo(19.5, 9.5);
        hand.quadTo(22, 9.8, 21.5, 12.2);
        hand.lineTo(19.3, 19.6);
        hand.quadTo(18.8, 21, 17.2, 21);
        hand.lineTo(8, 21);
        hand.closeSubpath();
        p.drawPath(hand);
    });
}
