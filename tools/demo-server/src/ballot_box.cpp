/*
 * Checks ballots against the rules of their voting, keeps them in memory and counts them into a
 * result. validate() stores nothing and returns the first reason for a rejection, or none; storing
 * is a separate call to store(). votingResult() adds the stored ballots to the numbers the voting
 * was seeded with. The helpers at the top read the voting type from its text, and validation and
 * result take their allowed values from matching rules. toJson() and fromJson() turn the whole box
 * into JSON and back.
 */
#include "ballot_box.h"

#include "core/protocol/s_utils.h"

#include <QHash>
#include <QSet>

#include <map>

namespace {

// Lies outside the scales, which start at 0, so it cannot be mistaken for a step.
constexpr qint64 kAbstention = -100;

// Whether a value may be given to one option of a voting of `type`.
bool valueAllowed(const QString& type, qint64 vote) {
    if (type == u"yes-no-rating") {
        return vote == 0 || vote == 1 || vote == kAbstention;
    }
    if (type.startsWith(u"consensus-")) {
        // Skips the 10 characters of "consensus-". With 5 steps the values are 0 to 4, but 10
        // steps are special and run from 0 to 10, which makes eleven values. Text that is not a
        // number gives 0 steps and a highest value of -1, and then only an abstention passes.
        const int steps = type.mid(10).toInt();
        const int highest = steps == 10 ? 10 : steps - 1;
        return vote == kAbstention || (highest > 0 && vote >= 0 && vote <= highest);
    }
    // A chosen option carries 1. An option that is not chosen has no vote at all: 0 and the
    // abstention are refused here.
    if (type == u"single-choice" || type.startsWith(u"multiple-choice-")) {
        return vote == 1;
    }
    return false;
}

// How many options a choice voting lets a ballot choose; none when unlimited.
std::optional<int> choiceLimit(const QString& type) {
    if (type == u"single-choice") {
        return 1;
    }
    if (!type.startsWith(u"multiple-choice-")) {
        return std::nullopt;
    }
    // Skips the 16 characters of "multiple-choice-", so "multiple-choice-3" leaves "3".
    const QString count = type.mid(16);
    if (count == u"all") {
        return std::nullopt;
    }
    bool ok = false;
    const int limit = count.toInt(&ok);
    // An unreadable count becomes 0 and not "unlimited", so a ballot that chooses anything is
    // rejected.
    return ok ? limit : 0;
}

// The values a result lists for each option, in display order.
QList<qint64> resultValues(const QString& type) {
    if (type == u"yes-no-rating") {
        return {1, 0, kAbstention};
    }
    if (type.startsWith(u"consensus-")) {
        const int steps = type.mid(10).toInt();
        // Must follow the same rule as valueAllowed(), or accepted votes would be missing from the
        // listed values. For "consensus-5" the list is 0, 1, 2, 3, 4 and then the abstention.
        const int highest = steps == 10 ? 10 : steps - 1;
        QList<qint64> values;
        for (int v = 0; v <= highest; ++v) {
            values.append(v);
        }
        values.append(kAbstention);
        return values;
    }
    return {1};
}

// The value -1 means that a rule is not given. It matches none of the checks below, so a voting
// without rules accepts no comments. Text that is not a number is read as 0, which has the same
// effect.
struct CommentRules {
    int acceptance = -1;
    int maxLength = -1;
    int mandateType = -1;
    QList<qint64> mandateValues;

    explicit CommentRules(const Value& rules) {
        if (!rules.is_object()) {
            return;
        }
        acceptance = SUtils::mapValueTextForm(rules, "acceptance", QStringLiteral("-1")).toInt();
        maxLength = SUtils::mapValueTextForm(rules, "max_length", QStringLiteral("-1")).toInt();
        mandateType = SUtils::mapValueTextForm(rules, "mandate_type", QStringLiteral("-1")).toInt();
        if (rules.contains("mandate_values") && rules["mandate_values"].is_array()) {
            for (const Value& value : rules["mandate_values"]) {
                // Entries that are not integers are skipped without an error.
                if (value.is_number_integer()) {
                    mandateValues.append(value.get<qint64>());
                }
            }
        }
    }
    // The acceptance values read: 1 for a comment on the voting, 2 for comments on the options, 3
    // for both.
    [[nodiscard]] bool optionComments() const { return acceptance == 2 || acceptance == 3; }
    [[nodiscard]] bool votingComment() const { return acceptance == 1 || acceptance == 3; }
    [[nodiscard]] bool tooLong(const QString& text) const {
        // Counts code points, not UTF-16 units: four letters and an emoji outside the basic plane
        // are 5 characters here, while QString::size() would say 6. A maximum of 0 or less means
        // no limit.
        return maxLength > 0 && text.toUcs4().size() > maxLength;
    }
    [[nodiscard]] bool required(const std::optional<qint64>& vote) const {
        // Where option comments are not accepted, none can be demanded, or no ballot could satisfy
        // both rules. An option without a vote needs none either.
        if (!optionComments() || !vote) {
            return false;
        }
        // Type 1 demands a comment with any vote, type 2 only with the listed values.
        return mandateType == 1 || (mandateType == 2 && mandateValues.contains(*vote));
    }
};

// An empty "comment:" line reads as none: no comment.
QString commentOf(const Value& entry) {
    if (!entry.contains("comment") || entry["comment"].is_null()) {
        return {};
    }
    // Trimming turns a comment of mere spaces into none, so it cannot satisfy a mandatory comment.
    return SUtils::textForm(entry["comment"]).trimmed();
}

std::optional<Rejection> validateComment(const CommentRules& rules, bool accepted,
                                         const QString& text) {
    // Comes first, so that an empty comment passes even where comments are not accepted.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (!accepted) {
        return Rejections::kCommentNotAccepted;
    }
    if (rules.tooLong(text)) {
        return Rejections::kCommentTooLong;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Rejection> BallotBox::validate(const DemoVoting& voting, const Value& votes,
                                             const Value& comment) {
    if (!votes.is_array()) {
        return Rejections::kVotesMissing;
    }
    const CommentRules rules(voting.commentRules);
    // Serves both to recognise the options of this voting and to name one in the message about a
    // missing comment.
    QHash<QString, QString> optionNames;
    for (const DemoOption& option : voting.options) {
        optionNames.insert(option.id, option.name);
    }
    QSet<QString> seen;
    int chosen = 0;
    for (const Value& entry : votes) {
        if (!entry.is_object() || !entry.contains("id")) {
            return Rejections::kVotesMissing;
        }
        const QString id = SUtils::textForm(entry["id"]);
        if (!optionNames.contains(id)) {
            return Rejections::kUnknownOption;
        }
        if (seen.contains(id)) {
            return Rejections::kOptionTwice;
        }
        seen.insert(id);
        std::optional<qint64> vote;
        // A missing or null vote means the option was left open. It does not count towards the
        // limit, but its comment is still checked.
        if (entry.contains("vote") && !entry["vote"].is_null()) {
            if (!entry["vote"].is_number_integer() ||
                !valueAllowed(voting.type, entry["vote"].get<qint64>())) {
                return Rejections::kVoteValueInvalid;
            }
            vote = entry["vote"].get<qint64>();
            // Abstentions are counted too, which does no harm: a limit exists only for choice
            // votings, where 1 is the sole value allowed.
            chosen += 1;
        }
        const QString text = commentOf(entry);
        if (const auto wrong = validateComment(rules, rules.optionComments(), text)) {
            return wrong;
        }
        if (text.isEmpty() && rules.required(vote)) {
            return Rejections::commentRequired(optionNames.value(id));
        }
    }
    // The total is known only after the loop. With "multiple-choice-2", three chosen options give
    // 3 > 2 and a rejection; without a limit the check is skipped.
    if (const std::optional<int> limit = choiceLimit(voting.type); limit && chosen > *limit) {
        return Rejections::kTooManyChoices;
    }
    const QString votingComment =
        comment.is_null() ? QString() : SUtils::textForm(comment).trimmed();
    return validateComment(rules, rules.votingComment(), votingComment);
}

bool BallotBox::store(StoredBallot ballot) {
    // A new ballot of the same participant in the same voting replaces the earlier one in its
    // place. The return value tells whether that happened.
    for (StoredBallot& stored : ballots_) {
        if (stored.eventId == ballot.eventId && stored.votingId == ballot.votingId &&
            stored.participantId == ballot.participantId) {
            stored = std::move(ballot);
            return true;
        }
    }
    ballots_.append(std::move(ballot));
    return false;
}

int BallotBox::count(const QString& eventId, const QString& votingId) const {
    int count = 0;
    for (const StoredBallot& ballot : ballots_) {
        // Counts ballots, not votes, so a ballot without any chosen option counts as well.
        count += ballot.eventId == eventId && ballot.votingId == votingId ? 1 : 0;
    }
    return count;
}

Value BallotBox::votingResult(const QString& eventId, const DemoVoting& voting) const {
    const Value& seeded = voting.seededResult;
    const auto seededInt = [&seeded](const char* key) -> qint64 {
        // A seed that is missing or not an integer counts as 0.
        return seeded.is_object() && seeded.contains(key) && seeded[key].is_number_integer()
                   ? seeded[key].get<qint64>()
                   : 0;
    };
    // option id -> vote value -> count, seeded first.
    std::map<QString, std::map<qint64, qint64>> counts;
    const QList<qint64> values = resultValues(voting.type);
    for (const DemoOption& option : voting.options) {
        auto& optionCounts = counts[option.id];
        for (const qint64 value : values) {
            // Every listed value starts at 0, so it appears in the result even if nobody chose it,
            // and the at() call further down always finds it.
            optionCounts[value] = 0;
        }
        const Value seededCounts =
            seeded.is_object() && seeded.contains("counts") ? seeded["counts"] : Value();
        const std::string key = option.id.toStdString();
        if (seededCounts.is_object() && seededCounts.contains(key) &&
            seededCounts[key].is_object()) {
            for (const auto& [vote, count] : seededCounts[key].items()) {
                if (count.is_number_integer()) {
                    // JSON keys are text, so the vote value is turned back into a number. A seed
                    // of {"1": 12} adds 12 to the value 1 of this option.
                    optionCounts[QString::fromStdString(vote).toLongLong()] += count.get<qint64>();
                }
            }
        }
    }
    const int stored = count(eventId, voting.id);
    for (const StoredBallot& ballot : ballots_) {
        if (ballot.eventId != eventId || ballot.votingId != voting.id) {
            continue;
        }
        for (const Value& entry : ballot.votes) {
            // Options left open carry no integer vote and add nothing, though their ballot still
            // counts as a participant.
            if (entry.contains("vote") && entry["vote"].is_number_integer()) {
                counts[SUtils::textForm(entry["id"])][entry["vote"].get<qint64>()] += 1;
            }
        }
    }
    Value options = Value::object();
    for (const DemoOption& option : voting.options) {
        Value optionCounts = Value::object();
        // This map is sorted by number, which would put the abstention at -100 first. The display
        // order therefore comes from the list of values.
        const auto& byValue = counts[option.id];
        // Listed values in display order, then anything the seed added.
        for (const qint64 value : values) {
            optionCounts["vote:" + std::to_string(value)] = byValue.at(value);
        }
        for (const auto& [value, count] : byValue) {
            if (!values.contains(value)) {
                optionCounts["vote:" + std::to_string(value)] = count;
            }
        }
        options["option:" + option.id.toStdString()] = std::move(optionCounts);
    }
    // Stored ballots add to the seeded participants: 40 seeded and 3 stored give 43. The invalid
    // count comes from the seed alone.
    return Value{{"participants", seededInt("participants") + stored},
                 {"invalid", seededInt("invalid")},
                 {"options", std::move(options)}};
}

Value BallotBox::toJson(const StoredBallot& ballot) {
    Value json = {{"event_id", ballot.eventId.toStdString()},
                  {"voting_id", ballot.votingId.toStdString()},
                  {"participant_id", ballot.participantId.toStdString()},
                  {"votes", ballot.votes}};
    // The key is written even without a comment, as null. fromJson() takes over strings only, so
    // null comes back as no comment, while an empty comment stays an empty one.
    json["comment"] = ballot.comment ? Value(ballot.comment->toStdString()) : Value();
    json["received"] = ballot.received.toStdString();
    return json;
}

Value BallotBox::toJson() const {
    Value json = Value::array();
    for (const StoredBallot& ballot : ballots_) {
        json.push_back(toJson(ballot));
    }
    return json;
}

void BallotBox::fromJson(const Value& json) {
    // Anything but an array leaves the box as it is. Otherwise the entries are added behind the
    // ballots already there, and those that are not objects are skipped.
    if (!json.is_array()) {
        return;
    }
    for (const Value& entry : json) {
        if (!entry.is_object()) {
            continue;
        }
        // The values are assigned by position, so their order must match the members of
        // StoredBallot. The comment starts out as none and is set below if there is one.
        StoredBallot ballot{SUtils::mapValueTextForm(entry, "event_id"),
                            SUtils::mapValueTextForm(entry, "voting_id"),
                            SUtils::mapValueTextForm(entry, "participant_id"),
                            entry.contains("votes") ? entry["votes"] : Value::array(),
                            std::nullopt,
                            SUtils::mapValueTextForm(entry, "received")};
        if (entry.contains("comment") && entry["comment"].is_string()) {
            ballot.comment = toQString(entry["comment"]);
        }
        ballots_.append(std::move(ballot));
    }
}
