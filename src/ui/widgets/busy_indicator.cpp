/*
 * Draws a ring of ticks whose bright head moves on with a timer. Showing the widget starts the
 * timer and hiding it stops it, so a hidden indicator causes no repaints. Each timeout advances
 * `head_`, from which paintEvent works out the opacity of every tick.
 */
#include "ui/widgets/busy_indicator.h"

#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <array>

namespace {

constexpr int kTicks = 8;
constexpr int kTurnMs = 1000;
// Opacity of the ticks behind the head, the last one being the head itself.
constexpr std::array<int, kTicks> kAlpha = {47, 47, 47, 47, 72, 97, 122, 147};
constexpr QRgb kTickColor = 0xFF999999;

}  // namespace

BusyIndicator::BusyIndicator(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Lets presses through to the widget underneath, such as the button it spins on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize BusyIndicator::sizeHint() const {
    return {size_, size_};
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // 1000 / 8 gives a step every 125 ms.
    timer_.start(kTurnMs / kTicks, this);
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void BusyIndicator::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    head_ = (head_ + 1) % kTicks;
    update();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = std::min(width(), height()) / 2.0;
    painter.translate(width() / 2.0, height() / 2.0);

    QColor color = QColor::fromRgba(kTickColor);
    QPen pen;
    pen.setWidthF(radius / 4.5);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kTicks; ++i) {
        // Tick `head_` is the brightest; the ones before it fade out.
        const int age = (head_ - i + kTicks) % kTicks;
        // Scaled so that the head is opaque: age 0 gives 147 * 255 / 147 = 255, age 1 gives 122 *
        // 255 / 147 = 211, and ages 4 to 7 all give 81.
        color.setAlpha(kAlpha.at(std::size_t(kTicks - 1 - age)) * 255 / kAlpha.back());
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        // The origin is the centre by now, so tick 0 points straight up and each further one sits
        // 45 degrees clockwise.
        painter.rotate(i * 360.0 / kTicks);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.85));
        painter.restore();
    }
}
