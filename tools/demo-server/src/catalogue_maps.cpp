#include "catalogue_maps.h"

#include "core/protocol/yaml_writer.h"

namespace {

Value votingCount(const DemoEvent& event) {
    Value count{{"idle", 0}, {"open", 0}, {"closed", 0}, {"finished", 0}};
    for (const DemoVoting& voting : event.votings) {
        const std::string status = voting.status.toStdString();
        if (count.contains(status)) {
            count[status] = count[status].get<int>() + 1;
        }
    }
    return count;
}

}  // namespace

Value CatalogueMaps::groupMap(const DemoGroup& group) {
    return Value{{"id", group.id.toStdString()},
                 {"name", group.name.toStdString()},
                 {"administrable", false}};
}

Value CatalogueMaps::eventMap(const DemoEvent& event, const EventExtras& extras,
                              const BallotBox& ballots) {
    Value map{{"id", event.id.toStdString()},
              {"name", event.name.toStdString()},
              {"date", event.date.toStdString()},
              {"lot_code_deposited", extras.lotCodeDeposited},
              {"lot_code_rules", event.lotCodeRules}};
    if (event.estimatedTurnout > 0) {
        map["estimated_turnout"] = event.estimatedTurnout;
    }
    if (extras.includeVotingCount) {
        map["voting_count"] = votingCount(event);
    }
    map["client_data"] = clientDataText(event.clientData).toStdString();
    if (extras.includeOpenVotings) {
        Value open = Value::array();
        for (const DemoVoting& voting : event.votings) {
            if (voting.status == u"open") {
                open.push_back(votingMap(event, voting, ballots));
            }
        }
        map["open_votings"] = std::move(open);
    }
    return map;
}

Value CatalogueMaps::votingMap(const DemoEvent& event, const DemoVoting& voting,
                               const BallotBox& ballots, Use use) {
    Value map{{"id", voting.id.toStdString()},
              {"title", voting.title.toStdString()},
              {"status", voting.status.toStdString()},
              {"type", voting.type.toStdString()}};
    if (!voting.periodStart.isEmpty()) {
        map["period_start"] = voting.periodStart.toStdString();
    }
    if (!voting.periodEnd.isEmpty()) {
        map["period_end"] = voting.periodEnd.toStdString();
    }
    map["client_data"] = clientDataText(voting.clientData).toStdString();
    if (voting.commentRules.is_object()) {
        map["comment_rules"] = voting.commentRules;
    }
    if (use == Use::details || !voting.listedWithoutOptions) {
        Value options = Value::array();
        for (const DemoOption& option : voting.options) {
            Value entry{{"id", option.id.toStdString()}, {"name", option.name.toStdString()}};
            if (!option.clientData.is_null()) {
                entry["client_data"] = clientDataText(option.clientData).toStdString();
            }
            options.push_back(std::move(entry));
        }
        map["options"] = std::move(options);
    }
    if (voting.status == u"finished") {
        map["voting_result"] = ballots.votingResult(event.id, voting);
    }
    return map;
}

QString CatalogueMaps::clientDataText(const Value& clientData) {
    if (!clientData.is_object()) {
        return {};
    }
    std::string text;
    for (const auto& [key, value] : clientData.items()) {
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
