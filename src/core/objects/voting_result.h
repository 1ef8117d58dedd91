#pragma once
// The published result of a finished voting and the figures the results
// screen derives from it.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

#include <map>
#include <vector>

// How many ballots gave one vote value.
struct VoteResult {
    qint64 vote = 0;
    qint64 count = 0;
};

class VotingResult {
public:
    static constexpr qint64 kAbstention = -100;

    qint64 participants = 0;
    qint64 invalid = 0;
    // By option id.
    std::map<QString, std::vector<VoteResult>> optionResults;

    // A vote key that is not an integer, an option that is not a map or a
    // count that is not an integer fails the read.
    [[nodiscard]] static Result<VotingResult> fromMap(const Value& map);

    [[nodiscard]] qint64 highestConsensusCount(const QString& optionId) const;
    [[nodiscard]] qint64 valueByVote(const QString& optionId, qint64 vote) const;
    // All ballots for the option, abstentions included.
    [[nodiscard]] qint64 votingsCount(const QString& optionId) const;
    // The largest first-entry count over all options.
    [[nodiscard]] qint64 highestOptionCount() const;
    // The mean vote of the option without abstentions; 0.0 when no such vote
    // was counted.
    [[nodiscard]] double resistance(const QString& optionId) const;

    // The part of a key after its last ":".
    [[nodiscard]] static QString _parseString(const QString& key);
    [[nodiscard]] static Result<qint64> _parseInt(const QString& key);
};
