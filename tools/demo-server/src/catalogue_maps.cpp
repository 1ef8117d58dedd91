/*
 * Builds the nested maps sent to clients out of demo data and stored ballots. eventMap calls
 * votingMap for the open votings it includes, votingMap calls optionList and asks the BallotBox
 * for a finished voting's result, and these three pass their display data through clientDataText.
 * Nothing is kept between calls: the answer profile is handed down from the caller and decides
 * which keys are dropped and which values change their form. In the strict profile a missing key
 * stands for a zero, false or empty value in several places, so a client has to read absence as
 * that default.
 */
#include "catalogue_maps.h"

#include "core/protocol/yaml_writer.h"
#include "strict_yaml.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace {

Value votingCount(const DemoEvent& event) {
    Value count{{"idle", 0}, {"open", 0}, {"closed", 0}, {"finished", 0}};
    for (const DemoVoting& voting : event.votings) {
        // The four keys above double as the list of known statuses. The check keeps any other
        // status uncounted; without it, operator[] would add a null entry and get<int> would throw
        // on it.
        const std::string status = voting.status.toStdString();
        if (count.contains(status)) {
            count[status] = count[status].get<int>() + 1;
        }
    }
    return count;
}

// The counts without their zeros; none when every count is zero.
Value withoutZeros(const Value& counts) {
    Value kept = Value::object();
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it.value() != 0) {
            kept[it.key()] = it.value();
        }
    }
    return kept;
}

// The same moment in another ISO 8601 form, chosen by `which`: in UTC with
// "Z", with milliseconds and a blank for the "T", the date alone, or the
// basic form without separators.
std::string otherDateForm(const QString& iso, qsizetype which) {
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODate);
    // A date that does not parse goes out unchanged instead of as an empty text.
    if (!time.isValid()) {
        return iso.toStdString();
    }
    // The sign is split off first because % keeps the sign of a negative number. An offset of
    // -03:30 is -210 minutes: sign "-", 210 / 60 = "03", 210 % 60 = "30".
    const int offset = time.offsetFromUtc() / 60;
    const QString sign = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const QString hours = QStringLiteral("%1").arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'));
    const QString minutes = QStringLiteral("%1").arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    // For 2030-03-01T18:00:00+01:00 the four forms are 2030-03-01T17:00:00Z, 2030-03-01
    // 18:00:00.000+01:00, 2030-03-01 and 20300301T180000+0100. The third loses the time, so it
    // names the day only.
    switch (which % 4) {
        case 0:
            return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
        case 1:
            return (time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + sign + hours + u':' +
                    minutes)
                .toStdString();
        case 2:
            return time.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        default:
            return (time.toString(QStringLiteral("yyyyMMddTHHmmss")) + sign + hours + minutes)
                .toStdString();
    }
}

// An id the client reads in text form, as a number when it looks like one.
Value idValue(const QString& id, AnswerProfile profile) {
    // One to nine digits without a leading zero: "42" becomes 42 and reads back as "42", while
    // "007" and "0" stay texts because a number could not carry the leading zero or falls outside
    // the pattern. Nine digits also fit a 32-bit integer.
    static const QRegularExpression kNumber(QStringLiteral("^[1-9][0-9]{0,8}$"));
    if (profile == AnswerProfile::strict && kNumber.match(id).hasMatch()) {
        return id.toLongLong();
    }
    return id.toStdString();
}

// The result with the keys as plain texts, without the counts that are zero
// and without a zero number of ballots.
Value strictResult(const Value& result) {
    Value strict = Value::object();
    for (const char* key : {"participants", "invalid"}) {
        if (result.contains(key) && result[key] != 0) {
            strict[key] = result[key];
        }
    }
    Value options = Value::object();
    // The const operator[] of the JSON library needs the key to exist, so the result must come
    // with an "options" map.
    for (auto option = result["options"].begin(); option != result["options"].end(); ++option) {
        Value counts = Value::object();
        for (auto vote = option.value().begin(); vote != option.value().end(); ++vote) {
            if (vote.value() != 0) {
                // section with -1 takes what follows the last colon: "vote:yes" becomes "yes", and
                // below "option:12" becomes "12".
                counts[QString::fromStdString(vote.key()).section(u':', -1).toStdString()] =
                    vote.value();
            }
        }
        // An option whose counts are all zero stays in the result with an empty map, so the client
        // still sees that it was there.
        options[QString::fromStdString(option.key()).section(u':', -1).toStdString()] =
            std::move(counts);
    }
    strict["options"] = std::move(options);
    return strict;
}

}  // namespace

Value CatalogueMaps::groupMap(const DemoGroup& group, AnswerProfile profile) {
    if (profile == AnswerProfile::strict) {
        return Value{{"id", group.id.toStdString()}};
    }
    return Value{{"id", group.id.toStdString()},
                 {"name", group.name.toStdString()},
                 {"administrable", false}};
}

Value CatalogueMaps::eventMap(const DemoEvent& event, const EventExtras& extras,
                              const BallotBox& ballots) {
    const bool strict = extras.profile == AnswerProfile::strict;
    Value map{
        {"id", event.id.toStdString()},
        {"name", event.name.toStdString()},
        {"date", strict ? otherDateForm(event.date, event.id.size()) : event.date.toStdString()}};
    if (!strict || extras.lotCodeDeposited) {
        map["lot_code_deposited"] = extras.lotCodeDeposited;
    }
    map["lot_code_rules"] = event.lotCodeRules;
    if (event.estimatedTurnout > 0 && !strict) {
        map["estimated_turnout"] = event.estimatedTurnout;
    }
    if (extras.includeVotingCount) {
        // In the full profile the four counts are present even when zero, so the key is left out
        // only in the strict one, when no voting has a known status.
        const Value count = strict ? withoutZeros(votingCount(event)) : votingCount(event);
        if (!count.empty()) {
            map["voting_count"] = count;
        }
    }
    const QString clientData = clientDataText(event.clientData, extras.profile);
    if (!strict || !clientData.isEmpty()) {
        map["client_data"] = clientData.toStdString();
    }
    if (extras.includeOpenVotings) {
        Value open = Value::array();
        for (const DemoVoting& voting : event.votings) {
            if (voting.status == u"open") {
                // Uses the default Use::list, so a voting marked listedWithoutOptions comes
                // without options here; in the strict profile no open voting has them.
                open.push_back(votingMap(event, voting, ballots, extras.profile));
            }
        }
        if (strict) {
            // Strict answers list the open votings in the opposite order of the event, so a client
            // must find a voting by its id and not by its position.
            std::reverse(open.begin(), open.end());
        }
        if (!strict || !open.empty()) {
            map["open_votings"] = std::move(open);
        }
    }
    return map;
}

Value CatalogueMaps::votingMap(const DemoEvent& event, const DemoVoting& voting,
                               const BallotBox& ballots, AnswerProfile profile, Use use) {
    const bool strict = profile == AnswerProfile::strict;
    Value map{{"id", voting.id.toStdString()},
              {"title", voting.title.toStdString()},
              {"status", voting.status.toStdString()},
              {"type", voting.type.toStdString()}};
    if (!voting.periodStart.isEmpty() && !strict) {
        map["period_start"] = voting.periodStart.toStdString();
    }
    if (!voting.periodEnd.isEmpty() && !strict) {
        map["period_end"] = voting.periodEnd.toStdString();
    }
    const QString clientData = clientDataText(voting.clientData, profile);
    if (!strict || !clientData.isEmpty()) {
        map["client_data"] = clientData.toStdString();
    }
    if (voting.commentRules.is_object()) {
        map["comment_rules"] = voting.commentRules;
    }
    const bool past = voting.status == u"closed" || voting.status == u"finished";
    const bool listed = use == Use::details || !voting.listedWithoutOptions;
    // Both conditions must hold. A strict details map of an open voting has no options although
    // Use::details makes it listed, and a strict list drops them for a closed voting marked
    // listedWithoutOptions.
    if (listed && (!strict || past)) {
        map["options"] = optionList(voting, profile);
    }
    // A closed voting already shows its options in the strict profile, but counts appear only once
    // the status is finished. The event id goes along because ballots are kept per event and
    // voting.
    if (voting.status == u"finished") {
        const Value result = ballots.votingResult(event.id, voting);
        map["voting_result"] = strict ? strictResult(result) : result;
    }
    return map;
}

Value CatalogueMaps::optionList(const DemoVoting& voting, AnswerProfile profile) {
    const bool strict = profile == AnswerProfile::strict;
    Value options = Value::array();
    for (const DemoOption& option : voting.options) {
        Value entry{{"id", idValue(option.id, profile)}, {"name", option.name.toStdString()}};
        const QString clientData = clientDataText(option.clientData, profile);
        // Unlike events and votings, a full-profile option has the key only if its data is not
        // null: an empty map gives "client_data" with an empty text, null gives no key.
        if (!option.clientData.is_null() && (!strict || !clientData.isEmpty())) {
            entry["client_data"] = clientData.toStdString();
        }
        options.push_back(std::move(entry));
    }
    return options;
}

QString CatalogueMaps::clientDataText(const Value& clientData, AnswerProfile profile) {
    if (!clientData.is_object()) {
        return {};
    }
    if (profile == AnswerProfile::strict) {
        // The empty text matters to the callers, which take it as the sign to leave the key out of
        // a strict map.
        return clientData.empty() ? QString() : StrictYaml::write(clientData, true);
    }
    std::string text;
    for (const auto& [key, value] : clientData.items()) {
        // The type check has to come first, since get_ref throws on a value that is not a string.
        // Only texts directly in the map are caught here; nested ones go to YamlWriter. A value of
        // two paragraphs under "note" becomes the single line note: "a\n\nb", with the breaks as
        // escapes. The key is written bare, so it must be valid as a plain YAML key.
        if (value.is_string() &&
            value.get_ref<const std::string&>().find('\n') != std::string::npos) {
            // JSON string escapes are YAML double-quoted escapes.
            text += key + ": " + value.dump(-1, ' ', false) + "\n";
        } else {
            text += YamlWriter::writeUtf8(Value{{key, value}});
        }
    }
    return QString::fromStdString(text).trimmed();
}
