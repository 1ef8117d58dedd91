#include "ui/home/home_widgets.h"

#include "ui/widgets/card_widget.h"
#include "ui/widgets/theme.h"

#include <QIconEngine>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace {

// Paints on a 24 x 24 grid scaled to the size asked for, so the icons stay
// sharp at every scale without an icon theme.
class DrawnIcon : public QIconEngine {
public:
    using Draw = std::function<void(QPainter&)>;

    explicit DrawnIcon(Draw draw) : draw_(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size.width() / 24.0, size.height() / 24.0);
        if (mode == QIcon::Disabled) {
            painter.setOpacity(0.38);
        }
        draw_(painter);
        return image;
    }

    QIconEngine* clone() const override { return new DrawnIcon(draw_); }

private:
    Draw draw_;
};

QPen stroke(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void drawBadge(QPainter& p) {
    // The filled circle glyph of size 15 covers about 12.5 of its 15.
    constexpr double side = HomeWidgets::badgeSize * 20.0 / 24.0;
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor::fromRgba(HomeWidgets::badgeColor));
    p.drawEllipse(QRectF(24 - side, 0, side, side));
}

}  // namespace

QPushButton* HomeWidgets::flatButton(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 4px;"
                                         " padding: 6px 8px; color: %1; font-weight: 500; }"
                                         "QPushButton:hover { background: rgba(56,142,60,20); }"
                                         "QPushButton:pressed { background: rgba(56,142,60,41); }"
                                         "QPushButton:focus { background: rgba(56,142,60,31); }"
                                         "QPushButton:disabled { color: %2; }")
                              .arg(Theme::css(Theme::primaryDark), Theme::css(0x61000000)));
    return button;
}

QWidget* HomeWidgets::buttonCard(const QString& objectName, const QString& title,
                                 const QString& text, const QString& buttonText,
                                 std::function<void()> action) {
    auto* subtitle = new QLabel(text);
    subtitle->setWordWrap(true);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black54)));
    QPushButton* button = flatButton(buttonText);
    const bool enabled = bool(action);
    if (enabled) {
        QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    }
    auto* card =
        new CardWidget({.titleRow = CardWidget::listTileTitle(nullptr, title, subtitle, button),
                        .onTap = std::move(action)});
    card->setObjectName(objectName);
    card->setEnabled(enabled);
    return card;
}

QIcon HomeWidgets::menu(QColor color, bool badge) {
    return QIcon(new DrawnIcon([color, badge](QPainter& p) {
        p.setPen(stroke(color, 2));
        for (const double y : {6.0, 12.0, 18.0}) {
            p.drawLine(QPointF(3, y), QPointF(21, y));
        }
        if (badge) {
            drawBadge(p);
        }
    }));
}

QIcon HomeWidgets::badge() {
    return QIcon(new DrawnIcon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(badgeColor));
        p.drawEllipse(QRectF(2, 2, 9, 9));
    }));
}

QIcon HomeWidgets::wallet(QColor color) {
    return QIcon(new DrawnIcon([color](QPainter& p) {
        p.setPen(stroke(color, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
        p.drawLine(QPointF(5, 6), QPointF(16, 3));
        p.drawRoundedRect(QRectF(14, 10.5, 7, 5), 1.5, 1.5);
        p.setBrush(color);
        p.drawEllipse(QPointF(17, 13), 0.8, 0.8);
    }));
}

QIcon HomeWidgets::event(QColor color) {
    return QIcon(new DrawnIcon([color](QPainter& p) {
        p.setPen(stroke(color, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        p.setBrush(color);
        p.drawRect(QRectF(13, 13, 4, 4));
    }));
}

QIcon HomeWidgets::refresh(QColor color) {
    return QIcon(new DrawnIcon([color](QPainter& p) {
        p.setPen(stroke(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(13.5, 1.5);
        head.lineTo(17.5, 5.2);
        head.lineTo(12.8, 7.6);
        p.drawPath(head);
    }));
}

QIcon HomeWidgets::qrCode(QColor color) {
    return QIcon(new DrawnIcon([color](QPainter& p) {
        p.setPen(stroke(color, 1.6));
        p.setBrush(Qt::NoBrush);
        for (const QPointF corner : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14)}) {
            p.drawRect(QRectF(corner, QSizeF(7, 7)));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const QPointF dot : {QPointF(14, 14), QPointF(18, 18), QPointF(14, 19),
                                  QPointF(19, 14), QPointF(5, 5), QPointF(16, 5), QPointF(5, 16)}) {
            p.drawRect(QRectF(dot, QSizeF(3, 3)));
        }
    }));
}

TapRow::TapRow(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TapRow::setBackground(QColor color) {
    background_ = color;
    update();
}

void TapRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (pressed_) {
        painter.fillRect(rect(), QColor(0, 0, 0, 20));
    } else if (background_.isValid()) {
        painter.fillRect(rect(), background_);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(Theme::blueAccent), 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TapRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    update();
    event->accept();
}

void TapRow::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    update();
    if (onTap_ && rect().contains(event->position().toPoint())) {
        // A copy: the action may redraw the screen and delete this row.
        const auto onTap = onTap_;
        onTap();
    }
}

void TapRow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (onTap_ && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        const auto onTap = onTap_;
        onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}
