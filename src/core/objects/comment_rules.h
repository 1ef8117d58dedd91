#pragma once
// Where a voting takes comments, how long they may be and when they are required.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QList>

class CommentRules {
public:
    // 1: one comment on the voting; 2: one per option; 3: both; else none.
    qint64 acceptance = -1;
    qint64 maxLength = -1;
    // 1: every option comment is required; 2: required for the votes in
    // `mandateValues`; else none is.
    qint64 mandateType = -1;
    QList<qint64> mandateValues;

    [[nodiscard]] bool acceptsVotingComment() const { return acceptance == 1 || acceptance == 3; }
    [[nodiscard]] bool acceptsOptionComments() const { return acceptance >= 2; }

    // Values that do not read as integers fall back to their defaults;
    // "mandate_values" must be a list of integers.
    [[nodiscard]] static Result<CommentRules> fromMap(const Value& map);
};
