#include "ui/event/event_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <utility>

namespace {

// Paints on a 24 x 24 design grid, scaled to the size asked for.
class DrawnIcon : public QIconEngine {
public:
    using Draw = std::function<void(QPainter&)>;

    explicit DrawnIcon(Draw draw) : draw_(std::move(draw)) {}

    // Through a pixmap: cut-out parts clear pixels of the icon only.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size.width() / 24.0, size.height() / 24.0);
        draw_(painter);
        return image;
    }

    QIconEngine* clone() const override { return new DrawnIcon(draw_); }

private:
    Draw draw_;
};

QPen strokePen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Head and shoulders of one person, centred at x, the head's top at y.
void drawPerson(QPainter& p, double x, double y, double scale) {
    p.drawEllipse(QPointF(x, y + 3.2 * scale), 3.2 * scale, 3.2 * scale);
    QPainterPath body;
    const double top = y + 7.8 * scale;
    body.moveTo(x - 6 * scale, top + 6.5 * scale);
    body.cubicTo(x - 6 * scale, top + 1 * scale, x + 6 * scale, top + 1 * scale, x + 6 * scale,
                 top + 6.5 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

}  // namespace

QIcon EventIcons::group(QColor color) {
    return QIcon(new DrawnIcon([color](QPainter& p) {
        p.setPen(Qt::NoPen);
        QColor back = color;
        back.setAlphaF(color.alphaF() * 0.6);
        p.setBrush(back);
        drawPerson(p, 16.5, 3.5, 0.85);
        p.setBrush(color);
        drawPerson(p, 8.5, 4.5, 1.0);
    }));
}

QIcon EventIcons::check(QColor color) {
    return QIcon(new DrawnIcon([color](QPainter& p) {
        p.setPen(strokePen(color, 2.6));
        p.setBrush(Qt::NoBrush);
        QPainterPath mark;
        mark.moveTo(4.5, 12.5);
        mark.lineTo(9.5, 17.5);
        mark.lineTo(19.5, 6.5);
        p.drawPath(mark);
    }));
}

QIcon EventIcons::badge(QColor color) {
    return QIcon(new DrawnIcon([color](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPainterPath card;
        card.addRoundedRect(QRectF(2, 6, 20, 15), 2, 2);
        // The clip at the top of the card.
        card.addRoundedRect(QRectF(9.5, 2.5, 5, 5), 1, 1);
        p.drawPath(card);
        // Photo and text lines are cut out of the card.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawEllipse(QPointF(8, 12.5), 2.2, 2.2);
        QPainterPath shoulders;
        shoulders.moveTo(4, 18.5);
        shoulders.cubicTo(4, 14.8, 12, 14.8, 12, 18.5);
        shoulders.closeSubpath();
        p.drawPath(shoulders);
        p.drawRect(QRectF(14, 11, 5.5, 1.6));
        p.drawRect(QRectF(14, 14.5, 5.5, 1.6));
    }));
}

QIcon EventIcons::event(QColor color) {
    return QIcon(new DrawnIcon([color](QPainter& p) {
        p.setPen(strokePen(color, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRect(QRectF(13, 13, 4.5, 4.5));
    }));
}

QIcon EventIcons::refresh(QColor color) {
    return QIcon(new DrawnIcon([color](QPainter& p) {
        p.setPen(strokePen(color, 2.2));
        p.setBrush(Qt::NoBrush);
        // Three quarters of a circle, open at the upper right, with its head.
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPainterPath head;
        head.moveTo(20.5, 3.5);
        head.lineTo(20.5, 10.5);
        head.lineTo(13.5, 10.5);
        head.closeSubpath();
        p.drawPath(head);
    }));
}
