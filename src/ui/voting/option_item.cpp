/*
 * Lays out one ballot option as a column of name, description, vote row and comment box. The
 * constructor decides once which parts exist, from what the controller reports; parts the option
 * lacks stay null, and refresh() skips them. Input goes to the controller, and refresh() brings
 * the controller's current state back into the controls. The vote callbacks hold the controller by
 * QPointer and the option by shared_ptr, so a late event finds either a live controller or null.
 */
#include "ui/voting/option_item.h"

#include "controllers/voting/voting_controller.h"
#include "core/objects/voting.h"
#include "core/services/interaction.h"
#include "core/services/owned_task.h"
#include "ui/voting/comment_box.h"
#include "ui/voting/vote_controls/embedded_voting.h"
#include "ui/voting/vote_controls/icons_colors.h"
#include "ui/voting/vote_controls/voting_icon_widget.h"
#include "ui/widgets/linked_text.h"
#include "ui/widgets/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 12;
constexpr int kPlainSide = 40;
constexpr double kRadius = 6;

}  // namespace

// The option must not be null: it is read from here on without a check. The controller is not
// owned and may go away before the card does.
OptionItem::OptionItem(VotingController& controller, std::shared_ptr<VotingOption> option,
                       QWidget* parent)
    : QFrame(parent), controller_(&controller), option_(std::move(option)) {
    setObjectName(QStringLiteral("OptionItem"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(6);

    name_ = new QLabel(option_->name);
    name_->setObjectName(QStringLiteral("optionName"));
    // Plain text shows a name with angle brackets as it was written instead of reading it as
    // markup.
    name_->setTextFormat(Qt::PlainText);
    name_->setWordWrap(true);
    name_->setFont(Theme::font(Theme::bodySize + 2, true));
    layout->addWidget(name_);
    const QString subtitle = VotingController::optionSubtitle(*option_);
    if (!subtitle.isEmpty()) {
        subtitle_ = new QLabel(linkified(subtitle));
        subtitle_->setObjectName(QStringLiteral("optionSubtitle"));
        subtitle_->setTextFormat(Qt::RichText);
        subtitle_->setWordWrap(true);
        // Only a text with a link is a stop of the Tab key, for the link.
        const bool hasLink = subtitle_->text().contains(QStringLiteral("<a "));
        subtitle_->setTextInteractionFlags(hasLink ? Qt::TextBrowserInteraction
                                                   : Qt::TextSelectableByMouse);
        // Must stay off: with it on, QLabel opens the link by itself and does not emit
        // linkActivated, so the Interaction port would be bypassed.
        subtitle_->setOpenExternalLinks(false);
        subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black54)));
        connect(subtitle_, &QLabel::linkActivated, this, [](const QString& link) {
            if (Interaction* port = Interaction::current()) {
                (void)port->openUrl(link);
            }
        });
        layout->addWidget(subtitle_);
    }

    // The vote row: its title over the inline buttons, the indicator at its end.
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    rowTitle_ = new QLabel(controller.votingTileTitle());
    rowTitle_->setObjectName(QStringLiteral("votingTileTitle"));
    QFont italic = Theme::font(Theme::bodySize);
    italic.setItalic(true);
    rowTitle_->setFont(italic);
    column->addWidget(rowTitle_);
    // The voting is dereferenced below, so the controller's yes alone is not enough.
    if (controller.showsEmbeddedVoting() && controller.voting) {
        const QPointer<VotingController> owner(&controller);
        const std::shared_ptr<VotingOption> shown = option_;
        embedded_ = new EmbeddedVoting(
            *controller.voting, option_,
            [owner, shown](const QString&, qint64 value) {
                if (owner) {
                    owner->setVotingValued(*shown, value);
                }
            },
            controller);
        if (embedded_->isEmpty()) {
            // It is not in a layout yet, so it can be deleted on the spot. The null tells
            // refresh() and embeddedVoting() that there are no inline buttons.
            delete embedded_;
            embedded_ = nullptr;
        } else {
            column->addWidget(embedded_);
        }
    }
    row->addLayout(column, 1);
    row->addWidget(_votingResultWidget(), 0, Qt::AlignVCenter);
    layout->addLayout(row);
    // Set by _votingResultWidget() just above, and just for the radio and check kinds, so this
    // test has to come after that call.
    if (choice_ != nullptr) {
        // Heard with the box, as the text under the option's name.
        choice_->setAccessibleDescription(subtitle);
    }

    if (controller.showsOptionCommentBox(*option_)) {
        commentBox_ = new CommentBoxForOption(option_, controller.voting);
        layout->addWidget(commentBox_);
    }
    // The choice controls are created unchecked; this first refresh gives them the state of the
    // ballot.
    refresh();
}

// Makes the control at the end of the vote row and, as a side effect, sets indicator_ for a circle
// or square and choice_ for a radio button or check box. The plain kind sets neither, so refresh()
// leaves it untouched. It is meant to run once, from the constructor: a second call would make a
// new control and let the members point away from the first.
QWidget* OptionItem::_votingResultWidget() {
    VotingController* controller = controller_;
    const OptionIndicator shown = controller->votingResultIndicator(*option_);
    const bool slowMachine = controller->slowMachine();
    const QString type = controller->voting ? controller->voting->type : QString();
    const QPointer<VotingController> owner(controller);
    const std::shared_ptr<VotingOption> option = option_;
    const VotingIconWidget::Options look{
        .slowMachine = slowMachine, .votingType = type, .context = option_->name};
    switch (shown.kind) {
        case OptionIndicator::Kind::circle: {
            std::function<void()> tap;
            // Without a popup the tap stays an empty function, and the circle just shows the vote.
            if (shown.opensPopup) {
                tap = [owner, option] {
                    if (owner) {
                        startFor(owner.data(), owner->tag, owner->goToVotePopupPage(option));
                    }
                };
            }
            indicator_ = VotingIconWidget::circleButtonWidget(
                VotingIconWidget::Variant::middle, shown.vote, consensuColor(type, shown.vote),
                std::move(tap), look);
            indicator_->setObjectName(QStringLiteral("voteIndicator"));
            return indicator_;
        }
        case OptionIndicator::Kind::square:
            indicator_ = VotingIconWidget::squareButtonWidget(VotingIconWidget::Variant::middle,
                                                              shown.vote, {}, true, look);
            indicator_->setObjectName(QStringLiteral("voteIndicator"));
            return indicator_;
        case OptionIndicator::Kind::radio: {
            auto* radio = new QRadioButton;
            // Which option is checked is decided by the ballot. With Qt's own grouping of radio
            // buttons off, refresh() is free to clear the check.
            radio->setAutoExclusive(false);
            // Every change of the check, a click's or an assistive tool's
            // toggle, goes to the ballot; its redraw sets the check.
            connect(radio, &QRadioButton::toggled, this, [owner, option] {
                if (owner) {
                    owner->setVotingSingleChoice(*option);
                }
            });
            choice_ = radio;
            break;
        }
        case OptionIndicator::Kind::check: {
            auto* box = new QCheckBox;
            // A tick beyond the maximum is refused, and the redraw takes it back.
            connect(box, &QCheckBox::toggled, this, [owner, option](bool checked) {
                if (owner) {
                    owner->onMultipleChoiceChanged(option, checked);
                }
            });
            choice_ = box;
            break;
        }
        // A grey square that shows no value and takes no input.
        case OptionIndicator::Kind::plain: {
            auto* plain = new QFrame;
            plain->setObjectName(QStringLiteral("voteIndicator"));
            plain->setFixedSize(kPlainSide, kPlainSide);
            plain->setStyleSheet(
                QStringLiteral("background: %1;").arg(Theme::css(IconsColors::grey)));
            return plain;
        }
    }
    // Reached by the radio and check kinds alone, the others have returned; choice_ is therefore
    // set here.
    choice_->setObjectName(QStringLiteral("voteChoice"));
    choice_->setAccessibleName(option_->name);
    choice_->setCursor(Qt::PointingHandCursor);
    choice_->setStyleSheet(
        QStringLiteral("QAbstractButton::indicator { width: 22px; height: 22px; }"));
    return choice_;
}

// Copies values into the existing controls but does not swap them: if the controller reports
// another kind of indicator than at construction, a new item is needed. Once the controller is
// gone the card keeps its last look.
void OptionItem::refresh() {
    if (!controller_) {
        return;
    }
    const OptionIndicator shown = controller_->votingResultIndicator(*option_);
    if (indicator_ != nullptr) {
        const QString type = controller_->voting ? controller_->voting->type : QString();
        // The circle's colour follows the vote and is worked out anew each time. A square gets no
        // colour from here.
        indicator_->setValue(shown.vote, indicator_->shape() == VotingIconWidget::Shape::circle
                                             ? consensuColor(type, shown.vote)
                                             : std::nullopt);
    }
    if (choice_ != nullptr) {
        // The toggled signal is wired to the ballot. Unblocked, this redraw would be taken for a
        // new vote and sent back to the controller.
        const QSignalBlocker quiet(choice_);
        choice_->setChecked(shown.checked);
    }
    if (embedded_ != nullptr) {
        embedded_->refresh();
    }
    if (commentBox_ != nullptr) {
        commentBox_->refresh();
    }
}

QString OptionItem::linkified(const QString& text) {
    return LinkedText::html(text, {.lineBreaks = true});
}

void OptionItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half pixel inset keeps the smoothed edge inside the widget: a card of 200 by 80 is
    // filled from 0.5 to 199.5 across and from 0.5 to 79.5 down. QFrame's own painting is not
    // called, so no frame is drawn.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(path, QColor::fromRgba(cardColor));
}
