/*
 * Reads the published counts of a voting into per-option lists of vote and count, then answers the
 * figures asked for by option id. fromMap gives a complete object or an error; the figure methods
 * change nothing and can be called in any order afterwards. An option id that is not in the map
 * counts as zero ballots, not as an error. Option keys and vote keys are both cut at their last
 * colon, so lookups have to use the bare id.
 */
#include "core/objects/voting_result.h"

#include "core/objects/map_kinds.h"
#include "core/protocol/s_utils.h"

#include <algorithm>

namespace {

// Null means the option is unknown, which differs from an option with an empty list.
const std::vector<VoteResult>* entriesOf(const VotingResult& result, const QString& optionId) {
    const auto found = result.optionResults.find(optionId);
    return found == result.optionResults.end() ? nullptr : &found->second;
}

}  // namespace

Result<VotingResult> VotingResult::fromMap(const Value& map) {
    using R = Result<VotingResult>;
    if (!map.is_object()) {
        return R::failure(QStringLiteral("voting_result is not a map"));
    }
    auto participants = SUtils::mapValueInt(map, "participants");
    auto invalid = SUtils::mapValueInt(map, "invalid");
    // Both numbers are required; when neither can be read, the error of participants is the one
    // reported.
    if (!participants || !invalid) {
        return R::failure(participants ? invalid.error() : participants.error());
    }
    VotingResult result;
    result.participants = *participants;
    result.invalid = *invalid;
    const Value* options = memberOf(map, "options");
    // Without a map of options the result is still valid: it carries the two totals and no option.
    if (options == nullptr || !options->is_object()) {
        return result;
    }
    for (const auto& [key, votes] : options->items()) {
        const QString optionKey = _parseString(QString::fromStdString(key));
        auto& entries = result.optionResults[optionKey];
        // Two keys with the same text after the last colon, such as a:7 and b:7, share one list;
        // clearing it lets the later key replace the earlier one instead of adding to it.
        entries.clear();
        if (!votes.is_object()) {
            return R::failure(
                QStringLiteral("the result of option %1 is not a map").arg(optionKey));
        }
        for (const auto& [voteKey, count] : votes.items()) {
            if (voteKey == "comment") {
                continue;
            }
            auto vote = _parseInt(QString::fromStdString(voteKey));
            if (!vote) {
                return R::failure(vote.error());
            }
            // Unsigned numbers above INT64_MAX are refused before the conversion to qint64, which
            // could not hold them.
            if (!count.is_number_integer() ||
                (count.is_number_unsigned() && count.get<quint64>() > quint64(INT64_MAX))) {
                return R::failure(
                    QStringLiteral("the count of option %1 is not an integer").arg(optionKey));
            }
            entries.push_back({*vote, count.get<qint64>()});
        }
    }
    return result;
}

qint64 VotingResult::highestConsensusCount(const QString& optionId) const {
    qint64 highest = 0;
    if (const auto* entries = entriesOf(*this, optionId)) {
        for (const VoteResult& entry : *entries) {
            highest = std::max(highest, entry.count);
        }
    }
    return highest;
}

qint64 VotingResult::valueByVote(const QString& optionId, qint64 vote) const {
    const auto* entries = entriesOf(*this, optionId);
    if (entries == nullptr) {
        return 0;
    }
    const auto found = std::find_if(entries->begin(), entries->end(),
                                    [vote](const VoteResult& entry) { return entry.vote == vote; });
    return found == entries->end() ? 0 : found->count;
}

qint64 VotingResult::votingsCount(const QString& optionId) const {
    qint64 sum = 0;
    if (const auto* entries = entriesOf(*this, optionId)) {
        for (const VoteResult& entry : *entries) {
            sum += entry.count;
        }
    }
    return sum;
}

qint64 VotingResult::highestOptionCount() const {
    qint64 highest = 0;
    for (const auto& [key, entries] : optionResults) {
        // An option whose vote map held only a comment has no entry to count.
        if (!entries.empty()) {
            highest = std::max(highest, entries.front().count);
        }
    }
    return highest;
}

double VotingResult::resistance(const QString& optionId) const {
    const auto* entries = entriesOf(*this, optionId);
    if (entries == nullptr) {
        return 0.0;
    }
    // Votes 0 with 3 ballots, 2 with 1 and -100 with 5 give (0*3 + 2*1) / (3 + 1) = 0.5; the five
    // abstentions touch neither sum.
    double weighted = 0;
    double counted = 0;
    for (const VoteResult& entry : *entries) {
        if (entry.vote == kAbstention) {
            continue;
        }
        weighted += double(entry.vote) * double(entry.count);
        counted += double(entry.count);
    }
    // Only abstentions (or nothing) counted: there is no mean, and the results
    // screen needs a number to round and show.
    return counted == 0 ? 0.0 : weighted / counted;
}

QString VotingResult::_parseString(const QString& key) {
    const qsizetype colon = key.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? key : key.mid(colon + 1);
}

// The key is cut first, so x:-100 reads as -100, while a key ending in a colon leaves no digits
// and fails. The error quotes the uncut key.
Result<qint64> VotingResult::_parseInt(const QString& key) {
    bool ok = false;
    const qint64 number = _parseString(key).toLongLong(&ok, 10);
    if (!ok) {
        return Result<qint64>::failure(QStringLiteral("the vote %1 is not an integer").arg(key));
    }
    return number;
}
