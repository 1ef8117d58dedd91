#pragma once
// vote's OPTION=VALUE arguments read against a voting: the option and the
// value to give it, or why the argument does not fit. VALUE is a number of
// the voting's scale, yes or no, abstain, or x for a chosen option.

#include "core/utils/result.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What of a voting its ballot arguments are read against.
struct BallotVoting {
    QString type;
    QStringList optionIds;
    // The values each option may be given, in the ballot's order.
    std::vector<qint64> offeredValues;
};

struct BallotArgument {
    QString optionId;
    // The value of a rated option; none for an option chosen with x.
    std::optional<qint64> vote;
};

[[nodiscard]] Result<BallotArgument> readBallotArgument(const QString& argument,
                                                        const BallotVoting& voting);

// Single and multiple choice votings: options are chosen, not rated.
[[nodiscard]] bool isChoiceVoting(const QString& votingType);
// A vote value as VALUE names it.
[[nodiscard]] QString voteName(const QString& votingType, qint64 vote);
