/*
 * Tells whether a vote calls for a comment: under mandate type 2, a vote whose value is listed
 * does.
 */
#include "core/objects/voting_comment.h"

#include "core/objects/comment_rules.h"
#include "core/objects/voting_option.h"

bool VotingComment::commentRequiredForOption(const CommentRules& rules,
                                             const VotingOption& option) {
    return rules.mandateType == 2 && option.vote.has_value() &&
           rules.mandateValues.contains(*option.vote);
}
