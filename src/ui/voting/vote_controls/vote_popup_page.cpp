/*
 * Shows a consensus scale in large buttons over a picture of the ballot and hands the outcome back
 * through Interaction. The constructor picks the arrangement, takes the button plans from rowsFor
 * and sets the finished buttons in a ButtonBlock on the veil. The page itself paints the picture,
 * and only the surface above it fades in. A button ends in _callback, which pops with a value; a
 * tap on the veil or Escape ends in _close, which pops without one. Both share closed_, so only
 * the first of them takes effect.
 */
#include "ui/voting/vote_controls/vote_popup_page.h"

#include "controllers/voting/voting_controller.h"
#include "core/objects/voting_result.h"
#include "core/services/interaction.h"
#include "ui/voting/vote_controls/button_block.h"
#include "ui/voting/vote_controls/voting_icon_widget.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

constexpr qint64 kAbstention = VotingResult::kAbstention;
constexpr int kKeySpacing = 12;
constexpr int kBodyMargin = 16;

VoteButtonPlan round(qint64 value, qint64 colour) {
    return {value, colour, QString(), false};
}

// The body of the pop-up: the veil, and a tap on it that is not on a button.
class PopupBody : public QWidget {
public:
    explicit PopupBody(std::function<void()> onTap) : onTap_(std::move(onTap)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(VotePopupPage::veilColor));
    }
    // Accepting the press keeps it from passing on to the parent and makes this widget the one
    // that receives the release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged off the body and released outside does not count as a tap.
        if (rect().contains(event->position().toPoint())) {
            // A copy, since the call may close the pop-up and destroy this body together with
            // onTap_.
            const auto onTap = onTap_;
            onTap();
        }
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

VotePopupPage::Arrangement VotePopupPage::arrangementFor(const QString& type, bool mobilePlatform,
                                                         QSize screen) {
    if (type == QStringLiteral("consensus-5")) {
        return Arrangement::fiveSteps;
    }
    if (type == QStringLiteral("consensus-10")) {
        // Strictly wider than high: a square or empty size counts as upright and leads to the
        // keypad.
        const bool sideways = screen.width() > screen.height();
        return mobilePlatform && sideways ? Arrangement::oneRow : Arrangement::keypad;
    }
    return Arrangement::none;
}

std::vector<std::vector<VoteButtonPlan>> VotePopupPage::rowsFor(Arrangement arrangement) {
    const std::vector<VoteButtonPlan> abstention = {
        {kAbstention, std::nullopt, QStringLiteral("ENTHALTUNG"), true}};
    switch (arrangement) {
        case Arrangement::none:
            return {};
        case Arrangement::fiveSteps:
            // Spread over the whole scale, unlike the inline row.
            return {abstention, {round(0, 0), round(1, 3), round(2, 5), round(3, 8), round(4, 10)}};
        case Arrangement::keypad:
            return {abstention,
                    {round(0, 0)},
                    {round(1, 1), round(2, 2), round(3, 3)},
                    {round(4, 4), round(5, 5), round(6, 6)},
                    {round(7, 7), round(8, 8), round(9, 9)},
                    {round(10, 10)}};
        case Arrangement::oneRow: {
            std::vector<VoteButtonPlan> row;
            for (qint64 value = 0; value <= 10; ++value) {
                row.push_back(round(value, value));
            }
            return {abstention, row};
        }
    }
    // Reached only by a value outside the enumerators, as each of them returns in the switch.
    return {};
}

// The arrangement is worked out from below_, because the parameter has been moved from by then;
// below_ must stay declared before arrangement_. The size is taken in device-independent units, so
// a picture of 1600 x 1200 pixels at ratio 2 counts as 800 x 600. A null picture gives an empty
// size.
VotePopupPage::VotePopupPage(const VotePopupPageRequest& request, QPixmap below, QWidget* parent)
    : Page(parent),
      below_(std::move(below)),
      arrangement_(
          arrangementFor(request.voting ? request.voting->type : QString(), false,
                         below_.isNull() ? QSize() : below_.deviceIndependentSize().toSize())),
      fadesIn_(!request.slowMachine) {
    // A child of its own for everything above the picture: the opacity effect is put on it, so the
    // ballot painted by the page stays at full strength during the fade.
    surface_ = new QWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface_);

    body_ = new PopupBody([this] { _close(); });
    body_->setObjectName(QStringLiteral("popupBody"));
    setUpFrame({.title = request.title}, body_, surface_);
    // To assistive tools a dialog, named after the option it is for.
    setAccessibleName(request.option ? request.option->name : request.title);

    const QString type = request.voting ? request.voting->type : QString();
    std::vector<ButtonBlock::Row> rows;
    const auto specs = rowsFor(arrangement_);
    int keypadWidth = 0;
    for (std::size_t index = 0; index < specs.size(); ++index) {
        ButtonBlock::Row row;
        for (const VoteButtonPlan& planned : specs[index]) {
            auto tap = [this, value = planned.value] { _callback(value); };
            VotingIconWidget* button =
                planned.square
                    ? VotingIconWidget::squareButtonWidget(VotingIconWidget::Variant::large,
                                                           planned.value, tap, false,
                                                           {.namedValue = planned.namedValue,
                                                            .slowMachine = request.slowMachine,
                                                            .votingType = type})
                    : VotingIconWidget::circleButtonWidget(
                          VotingIconWidget::Variant::large, planned.value, planned.colourIndex, tap,
                          {.slowMachine = request.slowMachine, .votingType = type});
            button->setObjectName(QStringLiteral("popupButton_%1").arg(planned.value));
            row.buttons.push_back(button);
        }
        // The keypad's rows keep together; the abstention and the rows of
        // the other arrangements share the free height.
        const bool keypadRow = arrangement_ == Arrangement::keypad && index >= 2;
        // In the keypad the abstention (row 0) and the 0 (row 1) get flexible gaps, while rows 2
        // to 5 follow at a fixed 12. With five steps both rows are flexible, which makes three
        // such gaps with the one below the last row.
        row.flexibleBefore = !keypadRow;
        row.gapBefore = keypadRow ? kKeySpacing : 0;
        rows.push_back(std::move(row));
    }
    if (arrangement_ == Arrangement::keypad) {
        // The round buttons share one variant and so one side length; the last row's 10 serves as
        // the measure. A side of 68 gives a keypad width of 3 * 68 + 2 * 12 = 228.
        const int side = rows.back().buttons.front()->naturalSize().width();
        keypadWidth = 3 * side + 2 * kKeySpacing;
        VotingIconWidget* abstention = rows.front().buttons.front();
        // The abstention spans the three columns, or more if its label needs it, but the limit
        // wins: a natural width of 320 is cut to 300.
        abstention->setNaturalWidth(std::min(
            kMaxAbstentionWidth, std::max(keypadWidth, abstention->naturalSize().width())));
    }
    // The rows are moved away here, so the widths above have to be settled first.
    block_ = new ButtonBlock(std::move(rows),
                             {.spacing = kKeySpacing, .flexibleAfter = true, .fillHeight = true});
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin);
    bodyLayout->addWidget(block_);

    // Opened from the keyboard, the focus starts on the option's vote.
    const std::optional<qint64> vote =
        request.option ? request.option->vote : std::optional<qint64>();
    for (VotingIconWidget* button : block_->buttons()) {
        // The test for a vote keeps a button without a value from matching a missing vote. If no
        // button has the vote's value, the block keeps the current button it already had.
        if (vote.has_value() && button->value() == vote) {
            block_->setCurrentButton(button);
        }
    }
    setInitialFocus(block_->currentButton());
}

std::vector<VotingIconWidget*> VotePopupPage::buttons() const {
    return block_->buttons();
}

void VotePopupPage::paintEvent(QPaintEvent*) {
    if (below_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), below_);
}

void VotePopupPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // The page may be shown more than once; the flag lets only the first showing fade in.
    if (fadesIn_ && !fadeStarted_) {
        fadeStarted_ = true;
        _startFade();
    }
}

// Starts the surface fully transparent and raises the effect's opacity to 1. The effect belongs to
// the surface, and taking it off at the end deletes it.
void VotePopupPage::_startFade() {
    auto* effect = new QGraphicsOpacityEffect(surface_);
    effect->setOpacity(0.0);
    surface_->setGraphicsEffect(effect);
    fade_ = new QPropertyAnimation(effect, "opacity", this);
    fade_->setDuration(int(fadeDuration.count()));
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        // Drawn straight again once it is fully there.
        surface_->setGraphicsEffect(nullptr);
    });
    // The animation deletes itself when it stops, and the QPointer fade_ then turns null by
    // itself.
    fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

void VotePopupPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        _close();
        return;
    }
    Page::keyPressEvent(event);
}

void VotePopupPage::_callback(qint64 value) {
    if (closed_) {
        return;
    }
    // Set before the pop, so that a second tap or a call made during the pop finds the pop-up
    // already closed.
    closed_ = true;
    if (Interaction* port = Interaction::current()) {
        port->pop(value);
    }
}

void VotePopupPage::_close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (Interaction* port = Interaction::current()) {
        // A pop without a value tells the caller that nothing was chosen, unlike a pop with the
        // value 0, which is a vote.
        port->pop();
    }
}
