#pragma once
// A comment the user writes on a voting or on one of its options.

#include <QString>

class CommentRules;
class VotingOption;

class VotingComment {
public:
    QString text;
    // While open the comment field is shown and its text goes into the ballot.
    bool isOpen = false;
    bool isRequired = false;

    // Whether the vote given for `option` obliges the user to comment on it.
    [[nodiscard]] static bool commentRequiredForOption(const CommentRules& rules,
                                                       const VotingOption& option);
};
