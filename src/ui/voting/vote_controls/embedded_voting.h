#pragma once
// The row of small vote buttons under an option on the ballot screen: the
// steps of a consensus scale with the abstention at the end, or yes, no and
// abstention. The button of the option's vote is drawn opaque, the others
// faded.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ButtonBlock;
class Voting;
class VotingController;
class VotingIconWidget;
class VotingOption;

// One button of a vote row or of the pop-up.
struct VoteButtonPlan {
    qint64 value;
    std::optional<qint64> colourIndex;  // round buttons
    QString namedValue;                 // square buttons
    bool square = false;

    bool operator==(const VoteButtonPlan&) const = default;
};

class EmbeddedVoting : public QWidget {
    Q_OBJECT
public:
    using OnValue = std::function<void(const QString& optionId, qint64 value)>;

    // The buttons of the type's row, left to right; none for a type without
    // one, and none for the ten-step scale without room for long rows.
    [[nodiscard]] static std::vector<VoteButtonPlan> rowFor(const QString& type,
                                                            bool hasSpaceForLongButtonsList);

    EmbeddedVoting(const Voting& voting, std::shared_ptr<VotingOption> option, OnValue onValue,
                   const VotingController& controller, QWidget* parent = nullptr);

    // Draws the choice anew from the option's vote.
    void refresh();
    [[nodiscard]] bool isEmpty() const { return buttons_.empty(); }
    [[nodiscard]] const std::vector<VotingIconWidget*>& buttons() const { return buttons_; }
    [[nodiscard]] ButtonBlock* block() const { return block_; }

private:
    std::shared_ptr<VotingOption> option_;
    std::vector<VotingIconWidget*> buttons_;
    ButtonBlock* block_ = nullptr;
};
