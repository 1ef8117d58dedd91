#pragma once
// One option on the ballot: a light grey card with the option's name and
// description, its vote row (title, inline buttons, and the indicator or
// choice control at its end) and, where the rules take one, its comment box.

#include <QFrame>
#include "controllers/voting/voting_controller.h"

#include <QPointer>

#include <memory>

class CommentBoxForOption;
class EmbeddedVoting;
class QAbstractButton;
class QLabel;
class VotingIconWidget;
class VotingOption;

class OptionItem : public QFrame {
    Q_OBJECT
public:
    static constexpr QRgb cardColor = 0xFFEEEEEE;

    OptionItem(VotingController& controller, std::shared_ptr<VotingOption> option,
               QWidget* parent = nullptr);

    // Draws the vote and the comment anew from the option.
    void refresh();

    [[nodiscard]] const std::shared_ptr<VotingOption>& option() const { return option_; }
    [[nodiscard]] QLabel* nameLabel() const { return name_; }
    // Null when there is nothing to show under the name.
    [[nodiscard]] QLabel* subtitleLabel() const { return subtitle_; }
    [[nodiscard]] QLabel* rowTitle() const { return rowTitle_; }
    // Null for the types without inline buttons.
    [[nodiscard]] EmbeddedVoting* embeddedVoting() const { return embedded_; }
    // The round or square indicator of the value types, else null.
    [[nodiscard]] VotingIconWidget* indicator() const { return indicator_; }
    // The radio button or check box of the choice types, else null.
    [[nodiscard]] QAbstractButton* choice() const { return choice_; }
    [[nodiscard]] CommentBoxForOption* commentBox() const { return commentBox_; }

    // Web and e-mail addresses of a plain text as links, the rest escaped.
    [[nodiscard]] static QString linkified(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QWidget* _votingResultWidget();

    QPointer<VotingController> controller_;
    std::shared_ptr<VotingOption> option_;
    QLabel* name_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* rowTitle_ = nullptr;
    EmbeddedVoting* embedded_ = nullptr;
    VotingIconWidget* indicator_ = nullptr;
    QAbstractButton* choice_ = nullptr;
    CommentBoxForOption* commentBox_ = nullptr;
};
