/*
 * Checks one OPTION=VALUE argument against a voting and turns its value into the number to vote
 * with. readBallotArgument splits the argument and checks the option, then accepts x for choice
 * votings or lets readVote parse the value. voteName goes the other way and names the offered
 * values in the error text.
 */
#include "cli/commands/ballot_arguments.h"

#include "core/objects/voting_result.h"
#include "core/objects/voting_type.h"

#include <algorithm>

namespace {

const QString kYesNo = QStringLiteral("yes-no-rating");

// Parses without checking the range; the caller compares the result with the offered values. On a
// yes-no-rating, yes becomes 1 and no becomes 0, and plain numbers are parsed as well. Text that
// is no integer or overflows qint64 gives nullopt.
std::optional<qint64> readVote(const QString& votingType, const QString& value) {
    if (value == QStringLiteral("abstain")) {
        return VotingResult::kAbstention;
    }
    if (votingType == kYesNo && (value == QStringLiteral("yes") || value == QStringLiteral("no"))) {
        return value == QStringLiteral("yes") ? 1 : 0;
    }
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

bool isChoiceVoting(const QString& votingType) {
    return votingType == QStringLiteral("single-choice") ||
           VotingType::isMultipleChoice(votingType);
}

QString voteName(const QString& votingType, qint64 vote) {
    // Comes first, or an abstention in a yes-no-rating would be named yes or no.
    if (vote == VotingResult::kAbstention) {
        return QStringLiteral("abstain");
    }
    if (votingType == kYesNo) {
        return vote == 1 ? QStringLiteral("yes") : QStringLiteral("no");
    }
    if (isChoiceVoting(votingType)) {
        return QStringLiteral("x");
    }
    return QString::number(vote);
}

Result<BallotArgument> readBallotArgument(const QString& argument, const BallotVoting& voting) {
    using Read = Result<BallotArgument>;
    const qsizetype equals = argument.indexOf(u'=');
    if (equals <= 0) {
        return Read::failure(QStringLiteral("Erwartet OPTION=WERT: ") + argument);
    }
    const QString optionId = argument.left(equals);
    if (!voting.optionIds.contains(optionId)) {
        return Read::failure(QStringLiteral("Keine solche Option: ") + optionId);
    }
    // Case and outer spaces are ignored in the value but not in the option id: "a= X" gives option
    // "a" and value "x".
    const QString value = argument.mid(equals + 1).trimmed().toLower();
    if (isChoiceVoting(voting.type)) {
        if (value != QStringLiteral("x")) {
            return Read::failure(QStringLiteral("Ungültiger Wert für Option %1: %2 (erlaubt: x)")
                                     .arg(optionId, value));
        }
        return BallotArgument{optionId, std::nullopt};
    }
    const std::optional<qint64> vote = readVote(voting.type, value);
    const std::vector<qint64>& offered = voting.offeredValues;
    if (!vote || std::find(offered.begin(), offered.end(), *vote) == offered.end()) {
        QStringList allowed;
        for (qint64 each : offered) {
            allowed << voteName(voting.type, each);
        }
        // Passing the texts in one arg call keeps a %1 typed by the user from being replaced in
        // turn.
        return Read::failure(QStringLiteral("Ungültiger Wert für Option %1: %2 (erlaubt: %3)")
                                 .arg(optionId, value, allowed.join(QStringLiteral(", "))));
    }
    return BallotArgument{optionId, vote};
}
