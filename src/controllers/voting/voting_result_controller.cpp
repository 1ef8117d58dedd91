/*
 * Turns the result data of one voting into what the results screen draws: plain counts, an
 * indicator per option and a chart per option. initController hands over the voting, and the
 * queries only read from it. The plain counts fall back to 0 without a voting, while indicator and
 * chart stay empty until resultPublished() is true. For a chart, chartValues picks the columns by
 * voting type, countOf fills them, barHeight scales them and consensusColourIndex colours those of
 * consensus types.
 */
#include "controllers/voting/voting_result_controller.h"

#include "core/objects/voting_type.h"
#include "core/protocol/s_utils.h"

#include <cmath>

VotingResultController::VotingResultController(QObject* parent) : QObject(parent) {}

qint64 VotingResultController::participants() const {
    return voting ? voting->votingResult.participants : 0;
}

qint64 VotingResultController::invalid() const {
    return voting ? voting->votingResult.invalid : 0;
}

qint64 VotingResultController::votes(const VotingOption& option) const {
    return voting ? voting->votingResult.votingsCount(option.id) : 0;
}

qint64 VotingResultController::abstentions(const VotingOption& option) const {
    // An abstention is counted like any other vote value, under a number of its own.
    return countOf(option, VotingResult::kAbstention);
}

qint64 VotingResultController::countOf(const VotingOption& option, qint64 vote) const {
    return voting ? voting->votingResult.valueByVote(option.id, vote) : 0;
}

QString VotingResultController::votingTileTitle() const {
    // Without a voting the type is empty and the title falls through to the last one, "Auswahl".
    const QString type = voting ? voting->type : QString();
    if (VotingType::isConsensus(type)) {
        return QStringLiteral("Widerstand-Punkte");
    }
    if (type == QStringLiteral("yes-no-rating")) {
        return QStringLiteral("Zustimmung");
    }
    if (type == QStringLiteral("single-choice")) {
        return QStringLiteral("Stimmen");
    }
    return QStringLiteral("Auswahl");
}

ResultIndicator VotingResultController::indicator(const VotingOption& option) const {
    ResultIndicator shown;
    // resultPublished() is also false for a null voting, so the dereferences below depend on this
    // exit.
    if (!resultPublished()) {
        return shown;
    }
    const QString& type = voting->type;
    const VotingResult& result = voting->votingResult;
    if (VotingType::isConsensus(type)) {
        shown.kind = ResultIndicator::Kind::resistance;
        // Abstentions only: there is no mean. Showing 0,0 on green would claim
        // a consensus nobody expressed, so the option gets the abstention's
        // own grey mark.
        if (abstentions(option) > 0 && votes(option) == abstentions(option)) {
            shown.value = VotingResult::kAbstention;
            shown.label = QStringLiteral("/");
            shown.colourIndex = VotingResult::kAbstention;
            return shown;
        }
        const double resistance = result.resistance(option.id);
        // A mean of no votes must not reach the display as NaN.
        const double mean = std::isfinite(resistance) ? resistance : 0.0;
        // The colour follows the rounded mean, the label the exact one. For "consensus-3" a mean
        // of 1.5 rounds to 2 and gets colour index 10, while the label still reads "1,5"; a mean
        // of 1.4 rounds to 1 and gets index 5.
        shown.value = qint64(std::lround(mean));
        shown.label = SUtils::formatDouble(mean);
        shown.colourIndex = consensusColourIndex(type, shown.value);
        return shown;
    }
    if (type == QStringLiteral("yes-no-rating")) {
        const qint64 yes = result.valueByVote(option.id, 1);
        const qint64 no = result.valueByVote(option.id, 0);
        // With neither a yes nor a no, abstentions or not, the kind stays none.
        if (yes == 0 && no == 0) {
            return shown;
        }
        shown.kind = ResultIndicator::Kind::approval;
        // A tie counts as not approved: 3 yes and 3 no give 0, 4 yes and 3 no give 1.
        shown.value = yes > no ? 1 : 0;
        return shown;
    }
    if (type == QStringLiteral("single-choice") || VotingType::isMultipleChoice(type)) {
        shown.kind = ResultIndicator::Kind::count;
        shown.value = result.votingsCount(option.id);
        // Options that share the highest count are all marked, so there can be more than one.
        shown.highest = shown.value == result.highestOptionCount();
        return shown;
    }
    return shown;
}

std::vector<qint64> VotingResultController::chartValues() const {
    const QString type = voting ? voting->type : QString();
    std::vector<qint64> values;
    if (type == QStringLiteral("yes-no-rating")) {
        values = {1, 0};
    } else if (const std::optional<qint64> highest = VotingType::consensusTop(type)) {
        // The top value belongs to the scale: a top of 2 gives the columns 0, 1, 2 and, from the
        // line after the branches, the abstention.
        for (qint64 value = 0; value <= *highest; ++value) {
            values.push_back(value);
        }
    } else {
        // Leaves before the abstention is added, since a type without a chart must yield no
        // columns at all.
        return values;
    }
    values.push_back(VotingResult::kAbstention);
    return values;
}

std::vector<ChartColumn> VotingResultController::chart(const VotingOption& option) const {
    std::vector<ChartColumn> columns;
    if (!resultPublished()) {
        return columns;
    }
    const bool yesNo = voting->type == QStringLiteral("yes-no-rating");
    // Taken per option, not over the whole voting: each chart is scaled to its own most frequent
    // value, so bar heights of two options can't be compared.
    const qint64 highest = voting->votingResult.highestConsensusCount(option.id);
    for (const qint64 value : chartValues()) {
        ChartColumn column;
        column.value = value;
        column.count = countOf(option, value);
        column.barHeight = barHeight(column.count, highest);
        if (yesNo) {
            column.colourIndex = value;
            column.label = value == 1   ? QStringLiteral("Ja")
                           : value == 0 ? QStringLiteral("NEIN")
                                        : QStringLiteral("ENTHALTUNG");
        } else {
            // The vote passed in is always set, so an index always comes back; value_or merely
            // unwraps it.
            column.colourIndex =
                consensusColourIndex(voting->type, value).value_or(VotingResult::kAbstention);
            column.label =
                value == VotingResult::kAbstention ? QStringLiteral("/") : QString::number(value);
        }
        columns.push_back(column);
    }
    return columns;
}

double VotingResultController::barHeight(qint64 count, qint64 highest) {
    // The small addend keeps an option nobody voted on from dividing by zero.
    return double(count) * 100.0 / (double(highest) + 0.0001) * kBarScale;
}

std::optional<qint64> VotingResultController::consensusColourIndex(const QString& type,
                                                                   std::optional<qint64> vote) {
    if (type == QStringLiteral("consensus-3")) {
        // A missing vote is read as an abstention here and ends in the default branch, so this
        // type returns grey where the open scale returns none.
        switch (vote.value_or(VotingResult::kAbstention)) {
            case 0:
                return 0;
            case 1:
                return 5;
            case 2:
                return 10;
            default:
                return VotingResult::kAbstention;
        }
    }
    if (type == QStringLiteral("consensus-5")) {
        switch (vote.value_or(VotingResult::kAbstention)) {
            case 0:
                return 0;
            case 1:
                return 2;
            case 2:
                return 4;
            case 3:
                return 7;
            case 4:
                return 10;
            default:
                return VotingResult::kAbstention;
        }
    }
    // Other types pass the vote through unchanged, a missing one included.
    return vote;
}
