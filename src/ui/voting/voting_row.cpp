/*
 * Keeps a row's look, its measured texts and its two symbol labels in step. Each look, the first
 * included, enters through setLook, which compares it with the current one, rebuilds the three
 * texts if one of them changed, and then updates the accessible name and the labels. The symbols
 * take width from the texts, so a changed symbol drops the cached heights just as a changed text
 * does. heightForWidth and paintEvent read their heights from that same cache, so the height asked
 * of the layout fits the lines painted.
 */
#include "ui/voting/voting_row.h"

#include "ui/voting/voting_symbols.h"
#include "ui/widgets/symbol_cache.h"
#include "ui/widgets/theme.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

constexpr QRgb kHighlight = 0xFFF2F2F2;
constexpr QRgb kPressed = 0xFFE6E6E6;
// An alpha of 0x1F, 31 of 255, makes this about 12 % black, so the row's background shows through
// the line.
constexpr QRgb kDivider = 0x1F000000;
constexpr int kIconSize = 24;
constexpr int kTitleSize = 16;
constexpr int kPadding = 16;
constexpr int kVerticalPadding = 8;
constexpr int kSpacing = 16;
constexpr int kTextSpacing = 2;
// No text is laid out narrower: a row squeezed further cuts its texts.
constexpr int kMinTextWidth = 40;

// Both fonts are made at first use and then shared, so the reference stays valid and no row makes
// its own.
const QFont& titleFont(bool bold) {
    static const QFont plain = Theme::font(kTitleSize, false);
    static const QFont strong = Theme::font(kTitleSize, true);
    return bold ? strong : plain;
}

const QFont& lineFont() {
    static const QFont font = Theme::font(Theme::bodySize, false);
    return font;
}

// The row is the parent and deletes the label with itself. The label is not shown here: one added
// to a row already in sight needs its own show().
QLabel* symbolLabel(QWidget* row) {
    auto* label = new QLabel(row);
    label->setFixedSize(kIconSize, kIconSize);
    return label;
}

// The pixmaps are shared by key, so the key must name everything that changes the picture, its
// colour included. The row supplies the pixel ratio of its screen.
QPixmap symbolPixmap(const QString& key, const QWidget* row, const std::function<QIcon()>& make) {
    return SymbolCache::pixmap(key, QSize(kIconSize, kIconSize), row->devicePixelRatioF(), make);
}

}  // namespace

// Compares every field of Look. A field added there must be added here too, or setLook takes a
// look that differs only in it for the old one and returns early.
bool VotingRow::Look::operator==(const Look& other) const {
    return title == other.title && bold == other.bold && subtitle == other.subtitle &&
           accepted == other.accepted && leading == other.leading && trailing == other.trailing &&
           result == other.result && highlighted == other.highlighted;
}

VotingRow::VotingRow(const QString& votingId, Look look, std::function<void()> onTap,
                     QWidget* parent)
    : TappableWidget(std::move(onTap), parent) {
    setObjectName(QStringLiteral("voting:") + votingId);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setLook(std::move(look));
}

void VotingRow::setLook(Look look) {
    // The name is still empty during the constructor's call, so a first look equal to the default
    // one is not skipped.
    if (look == look_ && !accessibleName().isEmpty()) {
        return;
    }
    // Both comparisons need the old look and so come before the move into look_.
    const bool texts = look.title != look_.title || look.bold != look_.bold ||
                       look.subtitle != look_.subtitle || look.accepted != look_.accepted;
    const bool symbols = look.leading != look_.leading || look.trailing != look_.trailing ||
                         look.result != look_.result;
    look_ = std::move(look);
    if (texts) {
        texts_ = {WrappedText(look_.title, titleFont(look_.bold)),
                  WrappedText(look_.subtitle, lineFont()), WrappedText(look_.accepted, lineFont())};
    }
    setProperty("highlighted", look_.highlighted);
    // After sending, the focus comes back to this row: it says that the
    // ballot was accepted.
    const QString name = look_.accepted.isEmpty()
                             ? look_.title
                             : look_.title + QStringLiteral(", ") + look_.accepted;
    if (name != accessibleName()) {
        setAccessibleName(name);
        // Focused (back from its ballot), it is spoken anew, as when the
        // focus comes to it.
        if (hasFocus() && QAccessible::isActive()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
    if (look_.subtitle != accessibleDescription()) {
        setAccessibleDescription(look_.subtitle);
    }
    // May create labels, so it runs before _placeSymbols. No resize event follows when the row
    // keeps its size, and a new label would stay in the top left corner.
    _updateSymbols();
    if (texts || symbols) {
        cachedWidth_ = -1;
        updateGeometry();
        _placeSymbols();
    }
    update();
}

void VotingRow::_updateSymbols() {
    const Leading leading = look_.leading;
    if (leading == Leading::none) {
        delete leading_;
        leading_ = nullptr;
    } else {
        if (leading_ == nullptr) {
            leading_ = symbolLabel(this);
            leading_->setObjectName(QStringLiteral("ballotIcon"));
            if (isVisible()) {
                leading_->show();
            }
        }
        const bool green = leading == Leading::ballotWithVote;
        // A fresh label has no "green" property yet; the invalid value makes sure that it gets its
        // name and picture the first time.
        if (!leading_->property("green").isValid() || leading_->property("green") != green) {
            leading_->setProperty("green", green);
            leading_->setAccessibleName(green
                                            ? QStringLiteral("Abstimmung offen")
                                            : QStringLiteral("Abstimmung offen, ohne Stimmrecht"));
            leading_->setPixmap(symbolPixmap(
                green ? QStringLiteral("voting.ballot.green") : QStringLiteral("voting.ballot"),
                this, [green] {
                    return VotingSymbols::ballotBox(
                        QColor::fromRgba(green ? VotingSymbols::green : Theme::black54));
                }));
        }
    }

    const Trailing trailing = look_.trailing;
    // The object name doubles as the label's kind: a result symbol and a voted mark are told apart
    // by it below, and an empty name means that no label is wanted.
    const QString trailingName = trailing == Trailing::result  ? QStringLiteral("statusSymbol")
                                 : trailing == Trailing::voted ? QStringLiteral("votedMark")
                                                               : QString();
    if (trailing_ != nullptr &&
        (trailingName.isEmpty() || trailing_->objectName() != trailingName ||
         trailing_->property("symbol") != look_.result.symbol)) {
        delete trailing_;
        trailing_ = nullptr;
    }
    if (trailingName.isEmpty() || trailing_ != nullptr) {
        return;
    }
    trailing_ = symbolLabel(this);
    trailing_->setObjectName(trailingName);
    if (trailing == Trailing::result) {
        const StatusIcon status = look_.result;
        trailing_->setProperty("symbol", status.symbol);
        trailing_->setAccessibleName(QStringLiteral("Abstimmung beendet, Ergebnis liegt vor"));
        trailing_->setPixmap(symbolPixmap(
            QStringLiteral("voting.status.%1.%2").arg(status.symbol).arg(status.argb, 0, 16), this,
            [status] { return VotingSymbols::status(status); }));
    } else {
        // The mark does not draw this symbol, but the check above compares it for both kinds.
        // Without it the mark would be thrown away and made anew on later updates.
        trailing_->setProperty("symbol", look_.result.symbol);
        trailing_->setAccessibleName(QStringLiteral("Abgestimmt"));
        trailing_->setPixmap(symbolPixmap(QStringLiteral("voting.voted"), this, [] {
            return VotingSymbols::checkCircle(QColor::fromRgba(VotingSymbols::green));
        }));
    }
    if (isVisible()) {
        trailing_->show();
    }
}

// At a width of 400 with both symbols, 2 * 16 + 2 * (24 + 16) = 112 is used and 288 is left for
// the texts. At 150 only 38 would be left, so 40 is returned.
int VotingRow::_textWidth(int width) const {
    int used = 2 * kPadding;
    if (look_.leading != Leading::none) {
        used += kIconSize + kSpacing;
    }
    if (look_.trailing != Trailing::none) {
        used += kIconSize + kSpacing;
    }
    return std::max(kMinTextWidth, width - used);
}

// Remembers one width only. The returned reference is to the cache itself, so asking for another
// width overwrites the heights a caller still holds.
const std::array<int, VotingRow::kTexts>& VotingRow::_textHeights(int width) const {
    if (width != cachedWidth_) {
        const int textWidth = _textWidth(width);
        for (std::size_t i = 0; i < kTexts; ++i) {
            cachedHeights_.at(i) = texts_.at(i).height(textWidth);
        }
        cachedWidth_ = width;
    }
    return cachedHeights_;
}

// A text of height 0 takes neither a line nor a gap. Heights of 20, 18 and 18 give 56 + 2 * 2 =
// 60; with the last one 0 they give 38 + 2 = 40.
int VotingRow::_textsHeight(int width) const {
    int total = 0;
    int shown = 0;
    for (const int height : _textHeights(width)) {
        if (height > 0) {
            total += height;
            ++shown;
        }
    }
    return total + std::max(0, shown - 1) * kTextSpacing;
}

int VotingRow::heightForWidth(int width) const {
    return std::max(_textsHeight(width), kIconSize) + 2 * kVerticalPadding;
}

QSize VotingRow::sizeHint() const {
    // Without a cached width it measures at 400, which then fills the cache.
    const int width = cachedWidth_ > 0 ? cachedWidth_ : 400;
    return {width, heightForWidth(width)};
}

QSize VotingRow::minimumSizeHint() const {
    const int width = 2 * kPadding + kMinTextWidth;
    return {width, kIconSize + 2 * kVerticalPadding};
}

void VotingRow::resizeEvent(QResizeEvent* event) {
    TappableWidget::resizeEvent(event);
    _placeSymbols();
}

void VotingRow::_placeSymbols() {
    const int top = (height() - kIconSize) / 2;
    if (leading_ != nullptr) {
        leading_->move(kPadding, top);
    }
    if (trailing_ != nullptr) {
        trailing_->move(width() - kPadding - kIconSize, top);
    }
}

void VotingRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A press wins over the highlight when both apply.
    if (look_.highlighted || isPressed()) {
        painter.fillRect(rect(), QColor::fromRgba(isPressed() ? kPressed : kHighlight));
    }
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(kDivider));

    // Stays valid through the _textsHeight call below because that asks for the same width.
    const std::array<int, kTexts>& heights = _textHeights(width());
    const int textWidth = _textWidth(width());
    const int left = kPadding + (look_.leading != Leading::none ? kIconSize + kSpacing : 0);
    // Centres the texts as one block: in a row 76 high, texts of 60 in all start at 8.
    int top = (height() - _textsHeight(width())) / 2;
    // In the order of texts_: title, short description, accepted line.
    const std::array<QRgb, kTexts> colors = {Theme::black87, Theme::black54, Theme::primaryDark};
    for (std::size_t i = 0; i < kTexts; ++i) {
        if (heights.at(i) == 0) {
            continue;
        }
        painter.setPen(QColor::fromRgba(colors.at(i)));
        texts_.at(i).draw(painter, QPoint(left, top), textWidth);
        top += heights.at(i) + kTextSpacing;
    }
}
