#pragma once
// The comment boxes of the ballot: one under an option, one for the voting
// as a whole. A button opens and discards the comment (its text is kept), a
// required comment stays open; the text goes into the ballot while open.

#include "controllers/controller_lease.h"
#include "controllers/voting/comment_box_controller.h"

#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class TextFieldWidget;
class Voting;
class VotingComment;
class VotingOption;

// The body both boxes share (`_cardBox`): the button and, while open, a
// white card with the label and the text field.
class CommentBox : public QWidget {
    Q_OBJECT
public:
    // Draws the box anew from its comment and the rules.
    void refresh();

    [[nodiscard]] QString id() const { return id_; }
    [[nodiscard]] QPushButton* toggleButton() const { return toggle_; }
    [[nodiscard]] QFrame* fieldCard() const { return card_; }
    [[nodiscard]] QLabel* label() const { return label_; }
    [[nodiscard]] TextFieldWidget* field() const { return field_; }

protected:
    // `option` names the option the box is for (none for the voting's box):
    // its controls are named after it.
    CommentBox(QString id, QString option, int maxLength, QWidget* parent);

    // The state of this build (may open a required comment) and the comment.
    [[nodiscard]] virtual CommentBoxController::BoxState _build() = 0;
    [[nodiscard]] virtual VotingComment* _comment() const = 0;

private:
    QString id_;
    QString option_;
    // Every box uses the one registered controller, made by the first box.
    ControllerLease<CommentBoxController> controller_;
    QPushButton* toggle_ = nullptr;
    QFrame* card_ = nullptr;
    QLabel* label_ = nullptr;
    TextFieldWidget* field_ = nullptr;
};

class CommentBoxForOption : public CommentBox {
    Q_OBJECT
public:
    // `voting` gives the rules; both must outlive nothing but this box.
    CommentBoxForOption(std::shared_ptr<VotingOption> option, std::shared_ptr<Voting> voting,
                        QWidget* parent = nullptr);

protected:
    [[nodiscard]] CommentBoxController::BoxState _build() override;
    [[nodiscard]] VotingComment* _comment() const override;

private:
    std::shared_ptr<VotingOption> option_;
    std::shared_ptr<Voting> voting_;
};

// The voting's box; the screen puts it on a card of its own.
class CommentBoxForVoting : public CommentBox {
    Q_OBJECT
public:
    explicit CommentBoxForVoting(std::shared_ptr<Voting> voting, QWidget* parent = nullptr);

protected:
    [[nodiscard]] CommentBoxController::BoxState _build() override;
    [[nodiscard]] VotingComment* _comment() const override;

private:
    std::shared_ptr<Voting> voting_;
};
