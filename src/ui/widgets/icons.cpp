#include "ui/widgets/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <utility>

namespace {

// Paints on a 24 x 24 design grid, scaled to whatever size is asked for, so
// that icons stay sharp on high-density screens.
class VectorIconEngine : public QIconEngine {
public:
    using Draw = std::function<void(QPainter&)>;

    explicit VectorIconEngine(Draw draw) : draw_(std::move(draw)) {}

    // Drawn through a pixmap: the cut-out strokes clear pixels, which must not
    // reach the widget underneath.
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

    QIconEngine* clone() const override { return new VectorIconEngine(draw_); }

private:
    Draw draw_;
};

QPen strokePen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

QIcon Icons::eye(QColor color, bool crossed) {
    return QIcon(new VectorIconEngine([color, crossed](QPainter& p) {
        p.setPen(strokePen(color, 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath lid;
        lid.moveTo(2, 12);
        lid.quadTo(12, 2, 22, 12);
        lid.quadTo(12, 22, 2, 12);
        p.drawPath(lid);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (crossed) {
            p.drawLine(QPointF(4, 3), QPointF(20, 21));
        }
    }));
}

QIcon Icons::closeCircle(QColor color) {
    return QIcon(new VectorIconEngine([color](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 10, 10);
        // The cross is cut out of the disc, so it shows what lies beneath.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(strokePen(Qt::black, 2.2));
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    }));
}

QIcon Icons::arrowBack(QColor color) {
    return QIcon(new VectorIconEngine([color](QPainter& p) {
        p.setPen(strokePen(color, 2));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 12), QPointF(11, 5));
        p.drawLine(QPointF(4, 12), QPointF(11, 19));
    }));
}
