/*
 * Places rows of vote buttons centred in the widget and shrinks them together when space is short,
 * but does not enlarge them. naturalSize() measures the block unscaled, scaleFor() turns that into
 * a factor, and _place() applies it on each resize. For the keyboard the block is one Tab stop: an
 * event filter on the tappable buttons moves current_ with the focus and the arrow keys.
 */
#include "ui/voting/vote_controls/button_block.h"

#include "ui/voting/vote_controls/voting_icon_widget.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

// What a flexible gap takes at least, before any free height is shared out.
constexpr int kMinFlexible = 8;
// How far a block may be shrunk by the layout.
constexpr int kLeastShare = 4;

}  // namespace

ButtonBlock::ButtonBlock(std::vector<Row> rows, Params params, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), params_(params) {
    for (const Row& row : rows_) {
        for (VotingIconWidget* button : row.buttons) {
            // The block becomes the parent, so Qt deletes the buttons with it and rows_ can hold
            // plain pointers.
            button->setParent(this);
        }
    }
    for (VotingIconWidget* button : _tappable()) {
        button->installEventFilter(this);
    }
    const std::vector<VotingIconWidget*> tappable = _tappable();
    // The first tappable button starts as the Tab stop. With none, null is passed and ignored.
    setCurrentButton(tappable.empty() ? nullptr : tappable.front());
    QSizePolicy policy(QSizePolicy::Preferred,
                       params_.fillHeight ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    // A block that fills the height takes what the layout gives; otherwise its height follows from
    // its width through heightForWidth().
    policy.setHeightForWidth(!params_.fillHeight);
    setSizePolicy(policy);
}

std::vector<VotingIconWidget*> ButtonBlock::buttons() const {
    std::vector<VotingIconWidget*> all;
    for (const Row& row : rows_) {
        all.insert(all.end(), row.buttons.begin(), row.buttons.end());
    }
    return all;
}

// Keeps the order of the rows, left to right and top to bottom, which is also the order the arrow
// keys walk.
std::vector<VotingIconWidget*> ButtonBlock::_tappable() const {
    std::vector<VotingIconWidget*> tappable = buttons();
    std::erase_if(tappable, [](const VotingIconWidget* button) { return !button->hasTapAction(); });
    return tappable;
}

void ButtonBlock::setCurrentButton(VotingIconWidget* button) {
    if (button == nullptr || !button->hasTapAction()) {
        return;
    }
    current_ = button;
    // Only the current button is in the Tab chain; the others take the
    // focus by click or arrow key.
    for (VotingIconWidget* each : _tappable()) {
        each->setFocusPolicy(each == current_ ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void ButtonBlock::followSelection() {
    // While the user is on the current button, a redraw must not move the Tab stop away from under
    // the focus.
    if (current_ != nullptr && current_->hasFocus()) {
        return;
    }
    for (VotingIconWidget* button : _tappable()) {
        if (button->selected().value_or(false)) {
            setCurrentButton(button);
            return;
        }
    }
}

// Finds the button a key leads to. Up and Down step through the same flat order as Left and Right,
// not to the row above or below. At either end the button itself comes back instead of null: with
// three buttons, Right on the third returns the third, so the key still counts as handled and does
// not reach the parent.
VotingIconWidget* ButtonBlock::_target(VotingIconWidget* from, int key) const {
    const std::vector<VotingIconWidget*> tappable = _tappable();
    const auto at = std::find(tappable.begin(), tappable.end(), from);
    if (at == tappable.end()) {
        return nullptr;
    }
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            return at == tappable.begin() ? from : *(at - 1);
        case Qt::Key_Right:
        case Qt::Key_Down:
            return at + 1 == tappable.end() ? from : *(at + 1);
        case Qt::Key_Home:
            return tappable.front();
        case Qt::Key_End:
            return tappable.back();
        default:
            return nullptr;
    }
}

bool ButtonBlock::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<VotingIconWidget*>(watched);
    if (button == nullptr) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        setCurrentButton(button);
        // False lets the button handle its own focus event as well.
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys with Alt or Ctrl belong to the window (Alt+Left goes back).
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        // Shift is passed on too. The keypad flag alone is ignored, so the arrows of the number
        // pad work like the others.
        return false;
    }
    VotingIconWidget* target = _target(button, key->key());
    if (target == nullptr) {
        return false;
    }
    setCurrentButton(target);
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

int ButtonBlock::_rowWidth(const Row& row) const {
    int width = 0;
    for (const VotingIconWidget* button : row.buttons) {
        width += button->naturalSize().width();
    }
    // Gaps lie between buttons only: three buttons of 40 with a spacing of 8 give 136. The max()
    // keeps an empty row from getting a negative width.
    return width + params_.spacing * std::max(0, int(row.buttons.size()) - 1);
}

int ButtonBlock::_rowHeight(const Row& row) const {
    int height = 0;
    for (const VotingIconWidget* button : row.buttons) {
        height = std::max(height, button->naturalSize().height());
    }
    return height;
}

int ButtonBlock::_flexibleCount() const {
    int count = params_.flexibleAfter ? 1 : 0;
    for (const Row& row : rows_) {
        count += row.flexibleBefore ? 1 : 0;
    }
    return count;
}

QSize ButtonBlock::naturalSize() const {
    int width = 0;
    // Each flexible gap counts with its least height here; _place() adds the free height later.
    int height = _flexibleCount() * kMinFlexible;
    for (const Row& row : rows_) {
        width = std::max(width, _rowWidth(row));
        height += _rowHeight(row) + (row.flexibleBefore ? 0 : row.gapBefore);
    }
    // At least 1 each way, because scaleFor() and heightForWidth() divide by these values.
    return {std::max(1, width), std::max(1, height)};
}

// A block of 400 by 200 in a space of 300 by 100 gets 0.75 from its width; with fillHeight the
// height counts as well and gives 0.5.
double ButtonBlock::scaleFor(QSize size) const {
    const QSize natural = naturalSize();
    double scale = std::min(1.0, double(size.width()) / natural.width());
    if (params_.fillHeight) {
        scale = std::min(scale, double(size.height()) / natural.height());
    }
    return std::max(0.0, scale);
}

double ButtonBlock::scale() const {
    return scaleFor(size());
}

int ButtonBlock::heightForWidth(int width) const {
    const QSize natural = naturalSize();
    // Rounded up so the scaled rows are not cut short: 201 high at a scale of 0.75 is 150.75 and
    // becomes 151.
    return int(std::ceil(natural.height() * std::min(1.0, double(width) / natural.width())));
}

QSize ButtonBlock::minimumSizeHint() const {
    const QSize natural = naturalSize();
    return {natural.width() / kLeastShare, natural.height() / kLeastShare};
}

void ButtonBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place();
}

// Shares free height among the flexible gaps, then places the rows from top to bottom. For
// example, at scale 1 with a height of 200, a natural height of 100, two flexible gaps and a
// maxFlexible of 30: 100 is free, each share of 50 is cut to 30, each gap becomes 38, and of the
// 40 left over 20 goes above the block.
void ButtonBlock::_place() {
    const double scale = this->scale();
    const QSize natural = naturalSize();
    double free = params_.fillHeight ? height() - natural.height() * scale : 0.0;
    const int flexibleCount = _flexibleCount();
    double flexible = kMinFlexible * scale;
    if (flexibleCount > 0 && free > 0) {
        double share = free / flexibleCount;
        // A negative maxFlexible means no limit.
        if (params_.maxFlexible >= 0) {
            share = std::min(share, double(params_.maxFlexible));
        }
        flexible += share;
        free -= share * flexibleCount;
    }
    // What the flexible gaps leave stays above and below the block.
    double y = std::max(0.0, free / 2);
    for (const Row& row : rows_) {
        y += row.flexibleBefore ? flexible : row.gapBefore * scale;
        const double rowHeight = _rowHeight(row) * scale;
        // Every row is centred by its own width, so shorter rows sit in the middle under longer
        // ones.
        double x = (width() - _rowWidth(row) * scale) / 2;
        for (VotingIconWidget* button : row.buttons) {
            const QSizeF size = QSizeF(button->naturalSize()) * scale;
            const QRectF place(x, y + (rowHeight - size.height()) / 2, size.width(), size.height());
            // Rounded only here, while x and y run on as fractions, so rounding errors do not add
            // up along a row.
            button->setGeometry(place.toRect());
            x += size.width() + params_.spacing * scale;
        }
        y += rowHeight;
    }
}
