#pragma once
// How many votings of an event are in each status.

#include "core/protocol/value.h"
#include "core/utils/result.h"

class VotingCount {
public:
    qint64 idle = 0;
    qint64 open = 0;
    qint64 closed = 0;
    qint64 finished = 0;

    // Every count defaults to 0; a count that is not an integer fails the read.
    [[nodiscard]] static Result<VotingCount> fromMap(const Value& map);
};
