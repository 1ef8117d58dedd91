/*
 * Draws and runs a single vote button: a circle filled from the colour scale, or a square whose
 * symbol and colours follow from its value. The two factory functions construct it and then call
 * setValue, which derives the text and accessible name and announces a new size. naturalSize gives
 * the size at full scale; paintEvent draws in those units and scales the result to the widget's
 * real size, so a layout can shrink a button without distorting it. Clicks from mouse or keyboard
 * reach onTap_ through the clicked signal.
 */
#include "ui/voting/vote_controls/voting_icon_widget.h"

#include "core/objects/voting_result.h"
#include "core/utils/log.h"
#include "ui/voting/vote_controls/icons_colors.h"
#include "ui/voting/vote_value_names.h"
#include "ui/voting/voting_symbols.h"
#include "ui/widgets/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace {

const QString kTag = QStringLiteral("VotingIconWidget");

// Room around the button for its shadow.
constexpr int kMargin = 4;
constexpr int kSquarePadding = 10;
constexpr int kSymbolGap = 4;
constexpr double kSquareRadius = 4;
constexpr int kThumbSize = 24;
// The text symbols of the square button, relative to the body text.
constexpr double kSlashScale = 2.0;
constexpr double kQuestionScale = 1.7;

QFont labelFont(double textSize) {
    // Rounds to a whole size, so 14.4 becomes 14, and never goes below 1.
    return Theme::font(std::max(1, qRound(textSize)), true);
}

QFont symbolFont(VotingIconWidget::Symbol symbol) {
    const double scale = symbol == VotingIconWidget::Symbol::slash ? kSlashScale : kQuestionScale;
    return Theme::font(qRound(Theme::bodySize * scale));
}

QString symbolText(VotingIconWidget::Symbol symbol) {
    return symbol == VotingIconWidget::Symbol::slash ? QStringLiteral(" / ")
                                                     : QStringLiteral(" ? ");
}

// Thumbs are painted as icons of a fixed size, the other symbols as text, so measuring and
// painting both branch on this.
bool isThumb(VotingIconWidget::Symbol symbol) {
    return symbol == VotingIconWidget::Symbol::thumbUp ||
           symbol == VotingIconWidget::Symbol::thumbDown;
}

}  // namespace

VotingIconWidget::VariantSize VotingIconWidget::variantSize(Variant variant) {
    switch (variant) {
        case Variant::large:
            return {60, 24, 6};
        case Variant::middle:
            return {50, 18, 6};
        case Variant::small:
            return {30, 16, 4};
        case Variant::middleResult:
            return {60, 14.4, 4};
    }
    // Reached only by a value outside the enumerators; it gets the measures of small.
    return {30, 16, 4};
}

// paintEvent fills one shadow layer per unit of elevation, so this sets the depth of the shadow
// and also the work of drawing it.
int VotingIconWidget::elevation(Variant variant, bool slowMachine) {
    return slowMachine ? kDefaultElevation : variantSize(variant).elevation;
}

// A given name wins over the value; after that a missing value reads "?", the abstention "/", and
// any other value its number.
QString VotingIconWidget::_valueString(std::optional<qint64> value, const QString& namedValue) {
    if (!namedValue.isEmpty()) {
        return namedValue;
    }
    if (!value) {
        return QStringLiteral("?");
    }
    if (*value == VotingResult::kAbstention) {
        return QStringLiteral("/");
    }
    return QString::number(*value);
}

bool VotingIconWidget::isHalfTransparent(std::optional<bool> selected, bool slowMachine) {
    // A button without a selection state is not part of a choice and stays opaque; with
    // slowMachine set no button is faded.
    return selected.has_value() && !*selected && !slowMachine;
}

VotingIconWidget::SquareLook VotingIconWidget::_squareButtonValues(std::optional<qint64> value) {
    // An empty optional equals none of the numbers compared here, so a missing value ends at the
    // question mark, as does a value such as 5.
    if (value == 1) {
        return {Symbol::thumbUp, IconsColors::green, IconsColors::white};
    }
    if (value == 0) {
        return {Symbol::thumbDown, IconsColors::red, IconsColors::white};
    }
    if (value == VotingResult::kAbstention) {
        return {Symbol::slash, IconsColors::grey, IconsColors::white};
    }
    return {Symbol::question, IconsColors::white, IconsColors::black};
}

VotingIconWidget::VotingIconWidget(Variant variant, Shape shape, std::function<void()> onTap,
                                   Options options)
    : variant_(variant),
      shape_(shape),
      onTap_(std::move(onTap)),
      namedValue_(std::move(options.namedValue)),
      selected_(options.selected),
      slowMachine_(options.slowMachine),
      votingType_(std::move(options.votingType)),
      context_(std::move(options.context)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only a button built with a selection state becomes checkable; setSelected relies on this to
    // decide whether to pass the state on.
    if (selected_.has_value()) {
        setCheckable(true);
        setChecked(*selected_);
    }
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // A copy: the tap may close the screen that holds this button.
            const auto onTap = onTap_;
            onTap();
        });
    } else {
        // Without a tap the button is for display only, so neither Tab nor a click gives it the
        // focus.
        setFocusPolicy(Qt::NoFocus);
    }
}

VotingIconWidget* VotingIconWidget::circleButtonWidget(Variant variant, std::optional<qint64> value,
                                                       std::optional<qint64> colourIndex,
                                                       std::function<void()> onTap,
                                                       Options options) {
    auto* button =
        new VotingIconWidget(variant, Shape::circle, std::move(onTap), std::move(options));
    button->setValue(value, colourIndex);
    return button;
}

VotingIconWidget* VotingIconWidget::squareButtonWidget(Variant variant, std::optional<qint64> value,
                                                       std::function<void()> onTap, bool imageOnly,
                                                       Options options) {
    auto* button =
        new VotingIconWidget(variant, Shape::square, std::move(onTap), std::move(options));
    // Set before setValue, because the size announced there leaves out the label when this is
    // true.
    button->imageOnly_ = imageOnly;
    button->setValue(value);
    return button;
}

void VotingIconWidget::setValue(std::optional<qint64> value, std::optional<qint64> colourIndex) {
    value_ = value;
    colourIndex_ = colourIndex;
    setText(valueString());
    // Without a voting type no accessible name is set, and assistive tools fall back on the
    // button's text.
    if (!votingType_.isEmpty()) {
        setAccessibleName(
            VoteValueNames::withOption(VoteValueNames::name(votingType_, value_), context_));
    }
    if (shape_ == Shape::square) {
        Log::d(kTag, QStringLiteral("_squareButton; valueString: ") + valueString());
    }
    updateGeometry();
    update();
}

void VotingIconWidget::setSelected(std::optional<bool> selected) {
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    if (isCheckable()) {
        // Tells assistive tools which button is the chosen one now.
        setChecked(selected_.value_or(false));
    }
    update();
}

void VotingIconWidget::setNaturalWidth(int width) {
    // Replaces the computed width, shadow margins included; 0 or less goes back to the width from
    // the content. The height is not affected.
    naturalWidth_ = width;
    updateGeometry();
    update();
}

QColor VotingIconWidget::_boxColor() const {
    if (shape_ == Shape::circle) {
        return IconsColors::scaleColor(colourIndex_);
    }
    return QColor::fromRgba(_squareButtonValues(value_).fill);
}

QColor VotingIconWidget::_iconTextColor() const {
    if (shape_ == Shape::circle) {
        return QColor::fromRgba(IconsColors::black);
    }
    return QColor::fromRgba(_squareButtonValues(value_).labelColor);
}

// Measures symbol, gap and label side by side with the same fonts and texts that _paintSymbol
// draws with. A change to one must be made in the other, or the content is no longer centred.
QSize VotingIconWidget::_squareContentSize() const {
    const Symbol symbol = _boxIcon();
    QSize symbolSize(kThumbSize, kThumbSize);
    if (!isThumb(symbol)) {
        const QFontMetrics metrics(symbolFont(symbol));
        symbolSize = QSize(metrics.horizontalAdvance(symbolText(symbol)), metrics.height());
    }
    if (imageOnly_) {
        return symbolSize;
    }
    const QFontMetrics metrics(labelFont(variantSize(variant_).textSize));
    const QSize labelSize(metrics.horizontalAdvance(valueString()), metrics.height());
    return {symbolSize.width() + kSymbolGap + labelSize.width(),
            std::max(symbolSize.height(), labelSize.height())};
}

QSize VotingIconWidget::naturalSize() const {
    if (shape_ == Shape::circle) {
        // The margin is added on both sides: a box of 60 gives a side of 60 + 2 * 4 = 68.
        const int side = std::max(kMinCircle, variantSize(variant_).boxSize) + 2 * kMargin;
        return {side, side};
    }
    const QSize content = _squareContentSize();
    int width = std::max(kMinSquare, content.width() + 2 * kSquarePadding) + 2 * kMargin;
    // The set width is taken as it is, so at 228 the visible box is 220 wide.
    if (naturalWidth_ > 0) {
        width = naturalWidth_;
    }
    const int height = std::max(kMinSquare, content.height() + 2 * kSquarePadding) + 2 * kMargin;
    return {width, height};
}

void VotingIconWidget::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, which is masked out; with Ctrl or another
    // modifier the key goes to the base class. click() sends the same signal as the mouse, and
    // nothing here is touched after it, as the tap may close the screen.
    if (enter && onTap_ && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void VotingIconWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF natural = naturalSize();
    // The smaller ratio keeps the shape, and the rest is split evenly. A natural size of 100 x 50
    // in a 50 x 50 widget gives a scale of 0.5, drawn as 50 x 25 and moved down by 12.5.
    const double scale = std::min(width() / natural.width(), height() / natural.height());
    painter.translate((width() - natural.width() * scale) / 2,
                      (height() - natural.height() * scale) / 2);
    painter.scale(scale, scale);

    const QRectF box =
        QRectF(QPointF(0, 0), natural).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QPainterPath outline;
    if (shape_ == Shape::circle) {
        outline.addEllipse(box);
    } else {
        outline.addRoundedRect(box, kSquareRadius, kSquareRadius);
    }
    const double opacity = halfTransparent() ? 0.5 : 1.0;

    // The shadow grows with the elevation and lies around the button, not
    // under it: a faded fill shows what is behind the button.
    const int lift = elevation(variant_, slowMachine_);
    QPainterPath around;
    around.addRect(QRectF(QPointF(0, 0), natural));
    painter.save();
    // Cutting the outline out of the whole area confines the shadow to the ring around the button.
    painter.setClipPath(around.subtracted(outline));
    // Each layer lies half a unit lower per step, and where layers overlap they add up, so the
    // shadow is darkest close to the button. The strength is divided among the layers: with a lift
    // of 6 each has alpha 40 / 6, rounded to 7, or 3 when the button is faded.
    for (int step = lift; step >= 1; --step) {
        const QPainterPath shadow = outline.translated(0, step * 0.5);
        painter.fillPath(shadow, QColor(0, 0, 0, int(std::lround(opacity * 40.0 / lift))));
    }
    painter.restore();
    QColor fill = _boxColor();
    // Multiplied, so a fill that already has some transparency keeps its share.
    fill.setAlphaF(float(fill.alphaF() * opacity));
    painter.fillPath(outline, fill);
    if (isDown()) {
        painter.fillPath(outline, QColor(0, 0, 0, 40));
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(Theme::blueAccent), 2));
        painter.drawPath(outline);
    }

    // Replaces the pen the focus ring may have left. The text colour is not multiplied by the
    // opacity, so the label stays readable on a faded button.
    painter.setPen(_iconTextColor());
    if (shape_ == Shape::circle) {
        painter.setFont(labelFont(variantSize(variant_).textSize));
        painter.drawText(box, Qt::AlignCenter, valueString());
        return;
    }
    _paintSymbol(painter, box);
}

void VotingIconWidget::_paintSymbol(QPainter& painter, const QRectF& box) const {
    const Symbol symbol = _boxIcon();
    const QSizeF content = _squareContentSize();
    // Starts from the centre of the box, so the content stays in the middle of a button widened by
    // setNaturalWidth. With a thumb of 24, the gap of 4 and a label of 60 the content is 88 wide
    // and begins 44 left of the centre.
    double x = box.center().x() - content.width() / 2;
    const double centreY = box.center().y();
    double symbolWidth = kThumbSize;
    if (isThumb(symbol)) {
        const QRectF target(x, centreY - kThumbSize / 2.0, kThumbSize, kThumbSize);
        VotingSymbols::thumb(_iconTextColor(), symbol == Symbol::thumbUp)
            .paint(&painter, target.toAlignedRect());
    } else {
        painter.setFont(symbolFont(symbol));
        const QFontMetrics metrics(painter.font());
        symbolWidth = metrics.horizontalAdvance(symbolText(symbol));
        painter.drawText(QRectF(x, box.top(), symbolWidth, box.height()), Qt::AlignCenter,
                         symbolText(symbol));
    }
    if (imageOnly_) {
        return;
    }
    // The label begins right after the symbol and the gap, and may run to the edge of the box, so
    // it has the inner padding to spare beyond its measured width.
    x += symbolWidth + kSymbolGap;
    painter.setFont(labelFont(variantSize(variant_).textSize));
    painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, valueString());
}
