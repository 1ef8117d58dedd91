/*
 * Keeps one overlay widget per window and moves it to whichever control gets the focus. An
 * application-wide tracker turns focus changes into calls of follow(), which finds or creates the
 * window's ring. The ring then picks its colour from the surface around the target and watches the
 * target and its containers through event filters. Their moves, size changes and visibility
 * changes lead back to _place(), which works out the geometry afresh.
 */
#include "ui/widgets/focus_ring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QString kTrackerName = QStringLiteral("focusRingTracker");

// Turns an 8-bit sRGB channel into linear light from 0 to 1, as the luminance weights apply to
// linear values only.
double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb color) {
    return 0.2126 * channel(qRed(color)) + 0.7152 * channel(qGreen(color)) +
           0.0722 * channel(qBlue(color));
}

// Moves each window's ring to the control that gets the focus.
class Tracker : public QObject {
public:
    explicit Tracker(QApplication& app) : QObject(&app) {
        setObjectName(kTrackerName);
        connect(&app, &QApplication::focusChanged, this, &Tracker::onFocusChanged);
    }

private:
    static void onFocusChanged(QWidget* old, QWidget* now) {
        // Within one window the ring simply moves on, so it is hidden only when the focus leaves
        // that window.
        if (old != nullptr && (now == nullptr || old->window() != now->window())) {
            if (FocusRing* ring = FocusRing::of(old->window())) {
                ring->hide();
            }
        }
        if (now != nullptr) {
            FocusRing::follow(now);
        }
    }
};

}  // namespace

void FocusRing::install(QApplication& app) {
    // The tracker is a child of the application and found by name, so a second install() adds no
    // second one. The lookup asks for a QObject because Tracker has no meta-object of its own.
    if (app.findChild<QObject*>(kTrackerName, Qt::FindDirectChildrenOnly) == nullptr) {
        new Tracker(app);
    }
}

FocusRing* FocusRing::of(const QWidget* window) {
    return window != nullptr ? window->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly)
                             : nullptr;
}

void FocusRing::follow(QWidget* target) {
    QWidget* window = target->window();
    // Menus and tool tips show their own highlight and keep no children.
    if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) {
        return;
    }
    FocusRing* ring = of(window);
    if (ring == nullptr) {
        ring = new FocusRing(window);
    }
    ring->_follow(target);
}

double FocusRing::contrast(QRgb first, QRgb second) {
    const double a = luminance(first);
    const double b = luminance(second);
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21. Sorting the
    // two makes the order of the arguments irrelevant.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QRgb FocusRing::over(QRgb top, QRgb below) {
    const double alpha = qAlpha(top) / 255.0;
    auto mix = [alpha](int up, int down) {
        // Black with alpha 128 over white gives 255 * (1 - 128/255) = 127 in each channel.
        return int(std::lround(up * alpha + down * (1 - alpha)));
    };
    return qRgb(mix(qRed(top), qRed(below)), mix(qGreen(top), qGreen(below)),
                mix(qBlue(top), qBlue(below)));
}

QRgb FocusRing::colorOn(QRgb surface) {
    // A tie goes to the dark colour.
    return contrast(darkColor, surface) >= contrast(lightColor, surface) ? darkColor : lightColor;
}

QRgb FocusRing::surfaceAround(const QWidget* widget) {
    // Starts at the parent because the ring lies outside the widget, whose own background does not
    // matter.
    for (const QWidget* each = widget->parentWidget(); each != nullptr;
         each = each->parentWidget()) {
        if (each->autoFillBackground()) {
            return each->palette().color(each->backgroundRole()).rgba();
        }
    }
    return widget->window()->palette().color(QPalette::Window).rgba();
}

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    // The ring lies on top of the controls, so clicks must pass through it, and it must not take
    // the focus it is meant to show.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::_follow(QWidget* target) {
    // The old filters go first, otherwise earlier targets would keep triggering _place(). Entries
    // deleted meanwhile are null and skipped.
    for (const QPointer<QWidget>& each : watched_) {
        if (each) {
            each->removeEventFilter(this);
        }
    }
    watched_.clear();
    target_ = target;
    // A screen or window holding the focus for want of a control gets no ring.
    if (target == nullptr || target->focusPolicy() == Qt::NoFocus) {
        target_ = nullptr;
        hide();
        return;
    }
    // The containers are watched too, because a control gets no move event when only its parent
    // moves. The window itself is left out, as the ring uses its coordinates.
    for (QWidget* each = target; each != nullptr && each != parentWidget();
         each = each->parentWidget()) {
        each->installEventFilter(this);
        watched_.emplace_back(each);
    }
    color_ = colorOn(surfaceAround(target));
    _place();
}

void FocusRing::_place() {
    QWidget* window = parentWidget();
    if (!target_ || !target_->isVisible() || target_->window() != window) {
        hide();
        return;
    }
    const int margin = thickness + gap;
    // With a margin of 2 + 1 = 3, a 100 x 30 control at (10, 20) gets a 106 x 36 ring at (7, 17).
    QRect ring = QRect(target_->mapTo(window, QPoint()), target_->size())
                     .adjusted(-margin, -margin, margin, margin);
    // A ring in a scrolled list stays in the list.
    for (const QWidget* each = target_->parentWidget(); each != nullptr && each != window;
         each = each->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(each->parentWidget());
        if (area != nullptr && area->viewport() == each) {
            // Each enclosing viewport clips in turn; a target scrolled fully out of sight leaves
            // an empty rectangle, and the ring hides.
            ring &= QRect(each->mapTo(window, QPoint()), each->size());
        }
    }
    if (ring.isEmpty()) {
        hide();
        return;
    }
    setGeometry(ring);
    raise();
    show();
    // The colour may have changed while the geometry stayed the same, so a repaint is asked for
    // explicitly.
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            if (watched != this) {
                _place();
            }
            break;
        default:
            break;
    }
    // The event is passed on, so watched controls still handle it themselves.
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(
        QPen(QColor::fromRgba(color_), thickness, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path is inset by half the thickness (1) to keep the
    // whole stroke inside the widget.
    const double half = thickness / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}
