/*
 * Builds a toggle button and a card with a text field for one VotingComment, and passes clicks and
 * typing on to the shared controller. The controller answers with an updated signal that carries a
 * box id, and the box with that id redraws itself from its comment and the state from _build().
 * The two subclasses differ in where comment and rules come from. Since refresh() calls their
 * overrides, the base constructor must not call it; each subclass constructor does so once its
 * members are set.
 */
#include "ui/voting/comment_box.h"

#include "core/objects/voting.h"
#include "ui/voting/vote_value_names.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/theme.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSmallGap = 4;
constexpr int kMaxLines = 5;
constexpr int kCardPadding = 10;

// Takes the raw pointer because it runs among the base class arguments, where the voting may still
// be null. A missing voting and missing rules both give 0.
int maxLengthOf(const Voting* voting) {
    return voting != nullptr && voting->commentRules
               ? CommentBoxController::fieldMaxLength(*voting->commentRules)
               : 0;
}

}  // namespace

CommentBox::CommentBox(QString id, QString option, int maxLength, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), option_(std::move(option)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSmallGap);
    layout->addSpacing(kSmallGap);

    toggle_ = new QPushButton;
    toggle_->setObjectName(QStringLiteral("commentToggle"));
    toggle_->setFlat(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setFont(Theme::font(Theme::bodySize, true));
    toggle_->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; border: none; padding: 6px 8px; text-align: left; }"
            "QPushButton:hover { background: rgba(0,0,0,15); }"
            "QPushButton:disabled { color: %2; }")
            .arg(Theme::css(Theme::blueAccent), Theme::css(0x61000000)));
    layout->addWidget(toggle_, 0, Qt::AlignLeft);

    card_ = new QFrame;
    card_->setObjectName(QStringLiteral("commentCard"));
    card_->setStyleSheet(
        QStringLiteral("QFrame#commentCard { background: white; border: 1px solid #E0E0E0; "
                       "border-radius: 4px; }"));
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    label_ = new QLabel;
    label_->setObjectName(QStringLiteral("commentLabel"));
    label_->setFont(Theme::font(Theme::bodySize, true));
    cardLayout->addWidget(label_);
    field_ = new TextFieldWidget({.hintText = QStringLiteral("Kommentar"),
                                  .maxLines = kMaxLines,
                                  .maxLength = maxLength,
                                  .keyboardType = TextFieldWidget::KeyboardType::multiline});
    field_->setObjectName(QStringLiteral("commentField"));
    field_->editor()->setAccessibleName(
        VoteValueNames::withOption(field_->editor()->accessibleName(), option_));
    cardLayout->addWidget(field_);
    layout->addWidget(card_);

    connect(toggle_, &QPushButton::clicked, this, [this] {
        VotingComment* comment = _comment();
        if (comment == nullptr || !controller_) {
            return;
        }
        // Read before toggle(), which may redraw the box through the updated signal. The second
        // look at the card afterwards shows whether it really opened, so the focus does not jump
        // to the field when the comment was discarded or the state stayed as it was. isHidden()
        // asks for the card's own flag, not whether the whole window is on screen.
        const bool opening = card_->isHidden();
        controller_->toggle(*comment, id_);
        // Opened, the comment is written next.
        if (opening && !card_->isHidden()) {
            field_->editor()->setFocus(Qt::OtherFocusReason);
        }
    });
    connect(field_, &TextFieldWidget::changed, this, [this](const QString& text) {
        if (VotingComment* comment = _comment(); comment != nullptr && controller_) {
            controller_->setText(*comment, id_, text);
        }
    });
    // The signal reaches every box that shares the controller, so each one compares the id and
    // leaves the other boxes' changes alone.
    connect(controller_.get(), &CommentBoxController::updated, this,
            [this](const QString& updated) {
                if (updated == id_) {
                    refresh();
                }
            });
}

void CommentBox::refresh() {
    const VotingComment* comment = _comment();
    if (comment == nullptr) {
        hide();
        return;
    }
    // Called before the comment's text is read, because building the state may change the comment.
    const CommentBoxController::BoxState state = _build();
    toggle_->setText(state.open ? QStringLiteral("Kommentar verwerfen")
                                : QStringLiteral("Kommentar verfassen"));
    toggle_->setAccessibleName(VoteValueNames::withOption(toggle_->text(), option_));
    toggle_->setEnabled(state.canToggle);
    label_->setText(state.label);
    // The text is set even while the card is hidden, so a reopened card shows what was kept.
    field_->setText(comment->text);
    card_->setVisible(state.open);
}

// The base class is initialised before the members, so the id, name and rules are read before the
// two pointers are moved away. The option_ here is the option itself; the base class has a private
// option_ of its own that holds just the name.
CommentBoxForOption::CommentBoxForOption(std::shared_ptr<VotingOption> option,
                                         std::shared_ptr<Voting> voting, QWidget* parent)
    : CommentBox(option ? option->id : QString(), option ? option->name : QString(),
                 maxLengthOf(voting.get()), parent),
      option_(std::move(option)),
      voting_(std::move(voting)) {
    setObjectName(QStringLiteral("CommentBoxForOption"));
    refresh();
}

CommentBoxController::BoxState CommentBoxForOption::_build() {
    if (!option_ || !voting_ || !voting_->commentRules) {
        return {};
    }
    return CommentBoxController::optionBox(*voting_->commentRules, *option_);
}

// Points at the option's own comment, not at a copy, so what the controller writes through it
// lands in the ballot. Callers fetch it anew for each use and treat null as having no comment to
// show.
VotingComment* CommentBoxForOption::_comment() const {
    return option_ && option_->comment ? &*option_->comment : nullptr;
}

CommentBoxForVoting::CommentBoxForVoting(std::shared_ptr<Voting> voting, QWidget* parent)
    : CommentBox(voting ? voting->id : QString(), QString(), maxLengthOf(voting.get()), parent),
      voting_(std::move(voting)) {
    setObjectName(QStringLiteral("CommentBoxForVoting"));
    refresh();
}

// Unlike the option's box, this one hands over the whole voting and leaves the look at the rules
// to the controller.
CommentBoxController::BoxState CommentBoxForVoting::_build() {
    return voting_ ? CommentBoxController::votingBox(*voting_) : CommentBoxController::BoxState{};
}

VotingComment* CommentBoxForVoting::_comment() const {
    return voting_ && voting_->votingComment ? &*voting_->votingComment : nullptr;
}
