/*
 * Builds the home screen's small parts: a flat button, a card that carries such a button, four
 * icons, and a tappable row. The icons are painted by callbacks handed to Icons, with coordinates
 * on a grid 24 units wide. buttonCard() makes its button through flatButton() and gives button and
 * card the same action. TapRow leaves the tapping to its base class and adds only the painting of
 * the pressed, coloured and focused states.
 */
#include "ui/home/home_widgets.h"

#include "ui/widgets/button_text.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/theme.h"

#include <QLabel>
#include <QPainter>

#include <utility>

namespace {

// The circle's box runs from x 11.5 to 24 and from y 0 to 12.5, which puts it in the top right
// corner of the grid.
void drawBadge(QPainter& p) {
    // The filled circle glyph of size 15 covers about 12.5 of its 15.
    constexpr double side = HomeWidgets::badgeSize * 20.0 / 24.0;
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor::fromRgba(HomeWidgets::badgeColor));
    p.drawEllipse(QRectF(24 - side, 0, side, side));
}

}  // namespace

QPushButton* HomeWidgets::flatButton(const QString& text) {
    auto* button = new QPushButton(buttonText(text));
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
    // Read before `action` is moved into the card below, because a moved-from std::function has no
    // dependable value.
    const bool enabled = bool(action);
    if (enabled) {
        // The lambda keeps its own copy of `action`. An empty one is not connected, since calling
        // it would throw std::bad_function_call.
        QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    }
    // One stop for the keyboard and assistive tools: the button, which says
    // what the card says; the card acts on a click only.
    button->setAccessibleName(title);
    button->setAccessibleDescription(text);
    auto* card =
        new CardWidget({.titleRow = CardWidget::listTileTitle(nullptr, title, subtitle, button),
                        .onTap = std::move(action)});
    card->setFocusPolicy(Qt::NoFocus);
    card->setObjectName(objectName);
    card->setEnabled(enabled);
    return card;
}

QIcon HomeWidgets::menu(QColor color, bool badge) {
    if (!badge) {
        return Icons::menu(color);
    }
    return Icons::menu(color, drawBadge);
}

QIcon HomeWidgets::badge() {
    return Icons::drawn(
        [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(badgeColor));
            p.drawEllipse(QRectF(2, 2, 9, 9));
        },
        Icons::WhenDisabled::faded);
}

QIcon HomeWidgets::wallet(QColor color) {
    return Icons::drawn(
        [color](QPainter& p) {
            p.setPen(Icons::strokePen(color, 1.8));
            p.setBrush(Qt::NoBrush);
            // The body spans 3 to 21 across. The clasp drawn below starts at 14 and is 7 wide, so
            // both end at the same right edge.
            p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
            p.drawLine(QPointF(5, 6), QPointF(16, 3));
            p.drawRoundedRect(QRectF(14, 10.5, 7, 5), 1.5, 1.5);
            p.setBrush(color);
            p.drawEllipse(QPointF(17, 13), 0.8, 0.8);
        },
        Icons::WhenDisabled::faded);
}

QIcon HomeWidgets::qrCode(QColor color) {
    return Icons::drawn(
        [color](QPainter& p) {
            p.setPen(Icons::strokePen(color, 1.6));
            p.setBrush(Qt::NoBrush);
            // Three outlined squares take three corners; the fourth, at the lower right, is left
            // for loose dots.
            for (const QPointF corner : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14)}) {
                p.drawRect(QRectF(corner, QSizeF(7, 7)));
            }
            // Without a pen the dots stay exactly 3 by 3. The first four fill the lower right
            // corner, the last three sit in the middle of the squares: the square from 3 to 10
            // holds the dot from 5 to 8.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            for (const QPointF dot :
                 {QPointF(14, 14), QPointF(18, 18), QPointF(14, 19), QPointF(19, 14), QPointF(5, 5),
                  QPointF(16, 5), QPointF(5, 16)}) {
                p.drawRect(QRectF(dot, QSizeF(3, 3)));
            }
        },
        Icons::WhenDisabled::faded);
}

TapRow::TapRow(std::function<void()> onTap, QWidget* parent)
    : TappableWidget(std::move(onTap), parent) {}

// An invalid colour, which is also the initial state, means no background.
void TapRow::setBackground(QColor color) {
    background_ = color;
    update();
}

void TapRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The pressed tint replaces the background colour instead of being laid over it.
    if (isPressed()) {
        painter.fillRect(rect(), QColor(0, 0, 0, 20));
    } else if (background_.isValid()) {
        painter.fillRect(rect(), background_);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(Theme::blueAccent), 1));
        // A one pixel pen draws one pixel beyond the rectangle's width and height, so a row 100
        // wide needs a rectangle of 99 to keep its right edge visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
