/*
 * Works out how a comment box is drawn and applies opening, closing and typing to the comment. The
 * controller keeps no box state of its own: it lives in the VotingComment, and the static
 * functions read it on each call. toggle and setText change the comment first and then emit
 * updated, so a listener that redraws on the signal finds the new state.
 */
#include "controllers/voting/comment_box_controller.h"

#include "core/objects/ballot_rules.h"
#include "core/objects/comment_rules.h"
#include "core/objects/voting.h"
#include "core/objects/voting_comment.h"
#include "core/objects/voting_option.h"

#include <limits>

CommentBoxController::CommentBoxController(QObject* parent) : QObject(parent) {}

CommentBoxController::BoxState CommentBoxController::_state(VotingComment& comment, bool required) {
    if (required) {
        // Written into the comment itself, not just into the result: if the requirement later
        // falls away, the box stays open until it is toggled.
        comment.isOpen = true;
        return {true, false, QStringLiteral("Kommentar erforderlich")};
    }
    return {comment.isOpen, true, QStringLiteral("Kommentar")};
}

bool CommentBoxController::optionCommentRequired(const CommentRules& rules,
                                                 const VotingOption& option) {
    return BallotRules::optionCommentRequired(rules, option);
}

CommentBoxController::BoxState CommentBoxController::optionBox(const CommentRules& rules,
                                                               VotingOption& option) {
    // An option without a comment object gets the default state, closed and with an empty label.
    if (!option.comment) {
        return {};
    }
    return _state(*option.comment, optionCommentRequired(rules, option));
}

CommentBoxController::BoxState CommentBoxController::votingBox(Voting& voting) {
    if (!voting.votingComment) {
        return {};
    }
    return _state(*voting.votingComment, voting.votingComment->isRequired);
}

int CommentBoxController::fieldMaxLength(const CommentRules& rules) {
    if (rules.maxLength <= 0) {
        return 0;
    }
    // Clamped before the cast, as the rule is 64 bits wide: 3000000000 becomes 2147483647 instead
    // of overflowing int.
    return int(std::min<qint64>(rules.maxLength, std::numeric_limits<int>::max()));
}

void CommentBoxController::toggle(VotingComment& comment, const QString& id) {
    comment.isOpen = !comment.isOpen;
    updateId(id);
}

void CommentBoxController::setText(VotingComment& comment, const QString& id, const QString& text) {
    comment.text = text;
    updateId(id);
}

void CommentBoxController::updateId(const QString& id) {
    Q_EMIT updated(id);
}
