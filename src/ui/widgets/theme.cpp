/*
 * Gives the application its look and hands out colours and fonts in the forms widgets need.
 * `apply` installs a Fusion-based proxy style that paints scroll bars itself, then the palette,
 * the default font and the focus ring. `css` and `font` serve single widgets; `font` starts from
 * the application's current font, so it picks up whatever family is set there.
 */
#include "ui/widgets/theme.h"

#include "ui/widgets/focus_ring.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

constexpr int kHandleInset = 2;
// A mid grey handle on a light groove: about 4:1.
constexpr QRgb kScrollBarGroove = 0xFFEEEEEE;
constexpr QRgb kScrollBarHandle = 0xFF757575;
constexpr QRgb kScrollBarHandleActive = 0xFF616161;

// Fusion draws a scroll bar's groove and handle from the button colour,
// which is white here, so the handle hardly showed on its groove. This
// style draws both in colours of their own and leaves the arrows to Fusion.
class ThemeStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        // The cast gives null for an option of another type, and such controls go to Fusion
        // unchanged.
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || bar == nullptr) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        painter->fillRect(bar->rect, QColor::fromRgba(kScrollBarGroove));
        // Fusion gets a copy of the option reduced to the two arrow buttons, so it paints neither
        // groove nor handle over the colours drawn here.
        QStyleOptionSlider arrows(*bar);
        arrows.subControls &= SC_ScrollBarAddLine | SC_ScrollBarSubLine;
        if (arrows.subControls.toInt() != 0) {
            QProxyStyle::drawComplexControl(control, &arrows, painter, widget);
        }
        // With equal minimum and maximum there is nothing to scroll, so the groove stays without a
        // handle.
        if (!(bar->subControls & SC_ScrollBarSlider) || bar->minimum == bar->maximum) {
            return;
        }
        // The inset leaves groove visible around the handle: a 16 pixel wide slider gives a handle
        // 12 wide, whose radius of 6 makes its ends round.
        const QRectF handle =
            QRectF(proxy()->subControlRect(control, bar, SC_ScrollBarSlider, widget))
                .adjusted(kHandleInset, kHandleInset, -kHandleInset, -kHandleInset);
        // The handle darkens only when it is itself the active part and is hovered or pressed, not
        // when the mouse is over an arrow.
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                            (bar->state & (State_MouseOver | State_Sunken));
        const double radius = std::min(handle.width(), handle.height()) / 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(active ? kScrollBarHandleActive : kScrollBarHandle));
        painter->drawRoundedRect(handle, radius, radius);
        painter->restore();
    }
};

}  // namespace

void Theme::apply(QApplication& app) {
    // One look on every desktop, independent of the platform's own style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // The proxy style owns `fusion`, and the application owns the proxy. If Fusion cannot be
        // created, the current style stays.
        QApplication::setStyle(new ThemeStyle(fusion));
    }
    // Read after the style is set, so that the roles not named below come from the new style's own
    // palette.
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor::fromRgba(background));
    palette.setColor(QPalette::Base, QColor::fromRgba(cardBackground));
    palette.setColor(QPalette::AlternateBase, QColor::fromRgba(appBarBackground));
    palette.setColor(QPalette::Button, QColor::fromRgba(cardBackground));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(black87));
    palette.setColor(QPalette::Text, QColor::fromRgba(black87));
    palette.setColor(QPalette::ButtonText, QColor::fromRgba(black87));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(lightGrey));
    palette.setColor(QPalette::Highlight, QColor::fromRgba(blueAccent));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor::fromRgba(blueAccent));
    palette.setColor(QPalette::ToolTipBase, QColor::fromRgba(snackBarBackground));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    QApplication::setPalette(palette);
    app.setFont(font(bodySize));

    // Desktop screens change without animation.
    QApplication::setEffectEnabled(Qt::UI_General, false);

    FocusRing::install(app);
}

QString Theme::css(QRgb color) {
    // Alpha is written on the 0 to 255 scale: `black87`, 0xDD000000, becomes rgba(0,0,0,221).
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(qRed(color))
        .arg(qGreen(color))
        .arg(qBlue(color))
        .arg(qAlpha(color));
}

QFont Theme::font(int pixelSize, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
