/*
 * Builds icons from small drawing functions instead of image files. Each public function captures
 * its colours in a lambda and passes it to drawn(), which wraps it in an icon engine. Nothing is
 * painted at that point: the engine runs the lambda whenever a pixmap is needed, so captures are
 * by value and the drawing must be repeatable.
 */
#include "ui/widgets/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace {

// Paints on a 24 x 24 design grid, scaled to whatever size is asked for, so
// that icons stay sharp on high-density screens.
class VectorIconEngine : public QIconEngine {
public:
    using Draw = Icons::Draw;

    VectorIconEngine(Draw draw, Icons::WhenDisabled disabled)
        : draw_(std::move(draw)), disabled_(disabled) {}

    // Drawn through a pixmap: the cut-out strokes clear pixels, which must not
    // reach the widget underneath.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // At a ratio of 2 a 24 x 24 rectangle is rendered as 48 x 48 pixels. Setting the ratio on
        // the image brings it back to 24 x 24 when drawn; without it the icon would come out twice
        // as large.
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QPixmap image(size);
        // A new pixmap has undefined content, so it is cleared before drawing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // From here on the drawing function works in grid units: at 48 pixels one unit covers two.
        // Width and height scale separately, so a size that is not square stretches the icon.
        painter.scale(size.width() / 24.0, size.height() / 24.0);
        if (mode == QIcon::Disabled && disabled_ == Icons::WhenDisabled::faded) {
            painter.setOpacity(0.38);
        }
        draw_(painter);
        return image;
    }

    // The copy gets its own drawing function and shares nothing with this engine.
    QIconEngine* clone() const override { return new VectorIconEngine(draw_, disabled_); }

private:
    Draw draw_;
    Icons::WhenDisabled disabled_;
};

}  // namespace

QIcon Icons::drawn(Draw draw, WhenDisabled disabled) {
    // QIcon takes ownership of the engine.
    return QIcon(new VectorIconEngine(std::move(draw), disabled));
}

QPen Icons::strokePen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QIcon Icons::eye(QColor color, bool crossed) {
    return drawn([color, crossed](QPainter& p) {
        p.setPen(strokePen(color, 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath lid;
        lid.moveTo(2, 12);
        // The curve goes only halfway to its control point: from y = 12 towards 2 it peaks at 7,
        // and the lower lid mirrors that at 17.
        lid.quadTo(12, 2, 22, 12);
        lid.quadTo(12, 22, 2, 12);
        p.drawPath(lid);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (crossed) {
            p.drawLine(QPointF(4, 3), QPointF(20, 21));
        }
    });
}

QIcon Icons::closeCircle(QColor color) {
    return drawn([color](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 10, 10);
        // The cross is cut out of the disc, so it shows what lies beneath.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        // The pen's colour has no effect in clear mode; only its shape and width count.
        p.setPen(strokePen(Qt::black, 2.2));
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    });
}

QIcon Icons::arrowBack(QColor color) {
    return drawn([color](QPainter& p) {
        p.setPen(strokePen(color, 2));
        // All three strokes share the tip at (4, 12), where the round caps merge them into one
        // point.
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 12), QPointF(11, 5));
        p.drawLine(QPointF(4, 12), QPointF(11, 19));
    });
}

QIcon Icons::refresh(QColor color) {
    return drawn([color](QPainter& p) {
        // The arc below takes sixteenths of a degree, counter-clockwise from three o'clock: it
        // starts at 60, spans 290 and ends at 350, which leaves a gap of 70 degrees for the head.
        p.setPen(strokePen(color, 2.2));
        p.setBrush(Qt::NoBrush);
        // Three quarters of a circle, open at the upper right, with its head.
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
        // Without a pen the triangle keeps its exact size, as no outline is added.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPainterPath head;
        head.moveTo(20.5, 3.5);
        head.lineTo(20.5, 10.5);
        head.lineTo(13.5, 10.5);
        head.closeSubpath();
        p.drawPath(head);
    });
}

QIcon Icons::menu(QColor color, Draw overlay) {
    return drawn([color, overlay = std::move(overlay)](QPainter& p) {
        p.setPen(strokePen(color, 2));
        for (const double y : {6.0, 12.0, 18.0}) {
            p.drawLine(QPointF(3, y), QPointF(21, y));
        }
        // The overlay comes last, so it lies over the bars. It uses the same 24 x 24 grid and
        // starts with the bars' pen still set.
        if (overlay) {
            overlay(p);
        }
    });
}

QIcon Icons::calendar(QColor color) {
    return drawn([color](QPainter& p) {
        p.setPen(strokePen(color, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        // The brush is filled only now, so the frame above stays hollow and just the day mark is
        // solid.
        p.setBrush(color);
        p.drawRect(QRectF(13, 13, 4, 4));
    });
}
