#pragma once
// The rules of the comment boxes on the ballot: when a comment is required
// (and so kept open), what the box is labelled, opening, closing and typing.
// Boxes listen for the id of their option or voting and redraw when it is
// updated.

#include <QObject>
#include <QString>

class CommentRules;
class Voting;
class VotingComment;
class VotingOption;

class CommentBoxController : public QObject {
    Q_OBJECT
public:
    // What a box shows on one build.
    struct BoxState {
        bool open = false;
        // The open/close button works; a required comment stays open.
        bool canToggle = true;
        QString label;
    };

    explicit CommentBoxController(QObject* parent = nullptr);

    // Whether the option's comment is required, always or for its vote.
    [[nodiscard]] static bool optionCommentRequired(const CommentRules& rules,
                                                    const VotingOption& option);
    // The box under an option. A required comment is opened.
    [[nodiscard]] static BoxState optionBox(const CommentRules& rules, VotingOption& option);
    // The box on the voting as a whole.
    [[nodiscard]] static BoxState votingBox(Voting& voting);
    // The comment field's character limit; 0 for none.
    [[nodiscard]] static int fieldMaxLength(const CommentRules& rules);

    // The button of a box: opens or closes the comment, keeping its text.
    void toggle(VotingComment& comment, const QString& id);
    void setText(VotingComment& comment, const QString& id, const QString& text);
    // Redraws the boxes that listen to `id`.
    void updateId(const QString& id);

Q_SIGNALS:
    void updated(const QString& id);

private:
    [[nodiscard]] static BoxState _state(VotingComment& comment, bool required);
};
