/*
 * Stacks a head and a child widget in one column and paints the raised surface behind them. The
 * constructor fixes the padding and builds the column once. Each resize then widens only the side
 * margins, while painting leaves the layout alone and follows the pressed and focus state. The
 * static helpers build heads that a caller passes back in through the constructor's parameters.
 */
#include "ui/widgets/card_widget.h"

#include "ui/widgets/field_box_max_width.h"
#include "ui/widgets/heading.h"
#include "ui/widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int kOuterMargin = 4;  // room for the shadow around the surface
constexpr int kPadding = 12;
constexpr int kPaddingWithRow = 4;
constexpr int kGap = 10;
constexpr double kRadius = 4;
constexpr double kTitleScale = 1.1;

}  // namespace

// Only onTap is moved out for the base class, so the body can still read the other parameters.
CardWidget::CardWidget(Params params, QWidget* parent)
    : TappableWidget(std::move(params.onTap), parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // The padding counts from the widget's edge, shadow margin included: 4 + 12 = 16, or 4 + 4 = 8
    // with a title row.
    padding_ = kOuterMargin + (params.titleRow != nullptr ? kPaddingWithRow : kPadding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding_, padding_, padding_, padding_);
    layout->setSpacing(0);

    // The first head given wins: titleRow, then titleWidget, then a non-empty title. With none of
    // them the child starts at the top, and gap has no effect.
    QWidget* head = params.titleRow;
    if (head == nullptr && params.titleWidget != nullptr) {
        head = titleStyled(params.titleWidget);
    }
    if (head == nullptr && !params.title.isEmpty()) {
        head = titleStyled(params.title);
    }
    if (head != nullptr) {
        layout->addWidget(head);
    }
    if (params.child != nullptr) {
        if (head != nullptr && params.gap) {
            layout->addSpacing(kGap);
        }
        layout->addWidget(params.child);
    }
}

// Head and content are laid out at the field width, centred: the side
// margins take what the card has beyond it.
void CardWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int inner = width() - 2 * padding_;
    // With a card and window 1000 wide, a field of 800 and padding 16, inner is 968 and side is 16
    // + 84 = 100, which leaves 800 for the content. A card narrower than the field keeps the plain
    // padding.
    const int side = padding_ + std::max(0, (inner - fieldBoxMaxWidth(this)) / 2);
    QMargins margins = layout()->contentsMargins();
    // Left and right are always set together, so comparing one is enough; an unchanged margin does
    // not invalidate the layout again.
    if (margins.left() != side) {
        margins.setLeft(side);
        margins.setRight(side);
        layout()->setContentsMargins(margins);
    }
}

QWidget* CardWidget::listTileTitle(QWidget* leading, QWidget* title, QWidget* subtitle,
                                   QWidget* trailing) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    if (leading != nullptr) {
        layout->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    if (title != nullptr) {
        texts->addWidget(titleStyled(title));
    }
    if (subtitle != nullptr) {
        texts->addWidget(subtitle);
    }
    // The stretch gives the texts all spare width, which pushes the trailing control to the far
    // edge.
    layout->addLayout(texts, 1);
    if (trailing != nullptr) {
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return row;
}

QWidget* CardWidget::listTileTitle(QWidget* leading, const QString& title, QWidget* subtitle,
                                   QWidget* trailing) {
    QLabel* label = titleStyled(title);
    // Replaces the centring from titleStyled, since this title stands beside other controls.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return listTileTitle(leading, label, subtitle, trailing);
}

QLabel* CardWidget::titleStyled(const QString& title) {
    auto* label = new HeadingLabel(title);
    // Plain text keeps markup characters in a title visible as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Theme::font(qRound(Theme::bodySize * kTitleScale)));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black87)));
    return label;
}

void CardWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF surface =
        QRectF(rect()).adjusted(kOuterMargin, kOuterMargin, -kOuterMargin, -kOuterMargin);
    // A soft shadow, darkest just under the lower edge.
    for (int i = 3; i >= 1; --i) {
        QPainterPath shadow;
        // The passes overlap, from i = 3 (alpha 14) to i = 1 (alpha 26). The widest reaches 1.5 to
        // each side and 3 down, within the outer margin of 4.
        shadow.addRoundedRect(surface.adjusted(-i / 2.0, 0, i / 2.0, i), kRadius + i, kRadius + i);
        painter.fillPath(shadow, QColor(0, 0, 0, 14 + 6 * (3 - i)));
    }
    QPainterPath path;
    path.addRoundedRect(surface, kRadius, kRadius);
    const bool highlighted = isPressed();
    painter.fillPath(path, QColor::fromRgba(highlighted ? 0xFFEEEEEE : Theme::cardBackground));
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(Theme::blueAccent), 1.5));
        painter.drawPath(path);
    }
}
