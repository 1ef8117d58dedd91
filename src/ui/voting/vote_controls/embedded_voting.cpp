/*
 * Turns a voting type into a row of small vote buttons and keeps their selection in step with the
 * option's vote. The constructor takes its plans from rowFor, builds one button per plan and hands
 * them to a ButtonBlock. A tap only reports the option's id and the value through onValue; nothing
 * here writes the vote. The row therefore shows a changed vote only after refresh has read the
 * shared option again.
 */
#include "ui/voting/vote_controls/embedded_voting.h"

#include "controllers/voting/voting_controller.h"
#include "core/objects/voting.h"
#include "core/objects/voting_result.h"
#include "ui/voting/vote_controls/button_block.h"
#include "ui/voting/vote_controls/voting_icon_widget.h"

#include <QVBoxLayout>

namespace {

constexpr qint64 kAbstention = VotingResult::kAbstention;

std::vector<VoteButtonPlan> roundRow(std::initializer_list<std::pair<qint64, qint64>> steps) {
    std::vector<VoteButtonPlan> row;
    for (const auto& [value, colour] : steps) {
        row.push_back({value, colour, QString(), false});
    }
    // As a colour index the abstention lies off the scale of 0 to 10, so scaleColor paints it
    // grey.
    row.push_back({kAbstention, kAbstention, QString(), false});
    return row;
}

}  // namespace

std::vector<VoteButtonPlan> EmbeddedVoting::rowFor(const QString& type,
                                                   bool hasSpaceForLongButtonsList) {
    if (type == QStringLiteral("consensus-3")) {
        return roundRow({{0, 0}, {1, 5}, {2, 10}});
    }
    if (type == QStringLiteral("consensus-5")) {
        // These are the places consensuColor uses too: value 3 gets index 7 in both. Keep the two
        // tables in step.
        return roundRow({{0, 0}, {1, 2}, {2, 4}, {3, 7}, {4, 10}});
    }
    if (type == QStringLiteral("consensus-10")) {
        if (!hasSpaceForLongButtonsList) {
            return {};
        }
        std::vector<VoteButtonPlan> row;
        for (qint64 value = 0; value <= 10; ++value) {
            row.push_back({value, value, QString(), false});
        }
        row.push_back({kAbstention, kAbstention, QString(), false});
        return row;
    }
    if (type == QStringLiteral("yes-no-rating")) {
        // No colour index here: a square button takes its colour and symbol from the value itself.
        return {{1, std::nullopt, QStringLiteral("Ja"), true},
                {0, std::nullopt, QStringLiteral("NEIN"), true},
                {kAbstention, std::nullopt, QStringLiteral("ENTHALTUNG"), true}};
    }
    return {};
}

EmbeddedVoting::EmbeddedVoting(const Voting& voting, std::shared_ptr<VotingOption> option,
                               OnValue onValue, const VotingController& controller, QWidget* parent)
    : QWidget(parent), option_(std::move(option)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const bool slowMachine = controller.slowMachine();
    const QString optionId = option_ ? option_->id : QString();
    for (const VoteButtonPlan& planned :
         rowFor(voting.type, controller.hasSpaceForLongButtonsList())) {
        // Holds copies of the handler and the id, not the row, so the call needs nothing from this
        // widget.
        auto tap = [onValue, optionId, value = planned.value] {
            if (onValue) {
                onValue(optionId, value);
            }
        };
        // Passing false rather than no selection makes the button checkable, so that refresh can
        // later mark it as the chosen one.
        const VotingIconWidget::Options options{.namedValue = planned.namedValue,
                                                .selected = false,
                                                .slowMachine = slowMachine,
                                                .votingType = voting.type,
                                                .context = option_ ? option_->name : QString()};
        VotingIconWidget* button =
            planned.square
                ? VotingIconWidget::squareButtonWidget(VotingIconWidget::Variant::small,
                                                       planned.value, tap, false, options)
                : VotingIconWidget::circleButtonWidget(VotingIconWidget::Variant::small,
                                                       planned.value, planned.colourIndex, tap,
                                                       options);
        button->setObjectName(QStringLiteral("voteButton_%1").arg(planned.value));
        buttons_.push_back(button);
    }
    // Without buttons block_ stays null, which is why refresh tests it.
    if (buttons_.empty()) {
        return;
    }
    block_ = new ButtonBlock({{.buttons = buttons_}}, {});
    layout->addWidget(block_);
    refresh();
}

void EmbeddedVoting::refresh() {
    const bool voted = option_ && option_->vote.has_value();
    // 0 is also a real vote value, so the comparison below needs voted as well; without it an
    // option with no vote would show its 0 button as chosen.
    const qint64 vote = voted ? *option_->vote : 0;
    for (VotingIconWidget* button : buttons_) {
        const std::optional<qint64> value = button->value();
        button->setSelected(voted && value.has_value() && *value == vote);
    }
    // Comes after the loop because it goes by the selection just set there.
    if (block_ != nullptr) {
        block_->followSelection();
    }
}
