/*
 * Turns the demo data file into the plain structures of the header. DemoData::load parses the YAML
 * text into one Value tree and hands each server entry to readServer, which descends through the
 * groups to readEvent and readVoting. The small accessors at the top decide whether a missing key
 * is tolerated or fatal. A fatal one throws DataError, which load catches and returns as a failed
 * Result that begins with the file name, so the caller gets either the complete data or a message.
 */
#include "demo_data.h"

#include "core/protocol/s_utils.h"
#include "core/protocol/yaml_converter.h"

#include <QFile>

#include <stdexcept>

namespace {

// Reading fails fast: a wrong demo file is a mistake to fix, not to work around.
struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Accepts a map that is no object as well, which lets load read the parts of an absent "update"
// section. The fallback stands in for an absent or null key, not for a text that is empty after
// trimming.
QString text(const Value& map, const char* key, const QString& fallback = {}) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) {
        return fallback;
    }
    return SUtils::textForm(map[key]).trimmed();
}

// Absent, null and blank values are refused alike, since text() yields an empty string for them.
// The message carries the whole entry, so it can be found among many similar ones.
QString required(const Value& map, const char* key) {
    const QString value = text(map, key);
    if (value.isEmpty()) {
        throw DataError(std::string("missing \"") + key + "\" in " + map.dump());
    }
    return value;
}

// An absent or null key counts as an empty list, so the readers can loop without checking first.
Value list(const Value& map, const char* key) {
    if (!map.contains(key) || map[key].is_null()) {
        return Value::array();
    }
    if (!map[key].is_array()) {
        throw DataError(std::string("\"") + key + "\" is not a list");
    }
    return map[key];
}

// An absent key gives a null Value and not an empty map; readEvent relies on that difference to
// notice missing rules.
Value mapOrNull(const Value& map, const char* key) {
    if (!map.contains(key) || map[key].is_null()) {
        return Value();
    }
    if (!map[key].is_object()) {
        throw DataError(std::string("\"") + key + "\" is not a map");
    }
    return map[key];
}

// A value of another type, such as a number, gives the fallback and is not reported.
bool flag(const Value& map, const char* key, bool fallback) {
    return map.contains(key) && map[key].is_boolean() ? map[key].get<bool>() : fallback;
}

int integer(const Value& map, const char* key) {
    return map.contains(key) && map[key].is_number_integer() ? map[key].get<int>() : 0;
}

DemoVoting readVoting(const Value& map) {
    // The values go by position, so their order must follow the members of DemoVoting. The {}
    // leaves the options to the loop below, and the last false is listedWithoutOptions.
    DemoVoting voting{required(map, "id"),
                      required(map, "title"),
                      required(map, "status"),
                      required(map, "type"),
                      text(map, "period_start"),
                      text(map, "period_end"),
                      mapOrNull(map, "client_data"),
                      mapOrNull(map, "comment_rules"),
                      {},
                      mapOrNull(map, "result"),
                      false};
    for (const Value& option : list(map, "options")) {
        voting.options.append(
            {required(option, "id"), required(option, "name"), mapOrNull(option, "client_data")});
    }
    return voting;
}

DemoEvent readEvent(const Value& map) {
    DemoEvent event{required(map, "id"),
                    required(map, "name"),
                    text(map, "date"),
                    integer(map, "estimated_turnout"),
                    integer(map, "lot_codes"),
                    mapOrNull(map, "lot_code_rules"),
                    mapOrNull(map, "client_data"),
                    {}};
    // mapOrNull lets absent rules pass as null, but an event must have them.
    if (!event.lotCodeRules.is_object()) {
        throw DataError("event " + event.id.toStdString() + " has no lot_code_rules");
    }
    for (const Value& voting : list(map, "votings")) {
        event.votings.append(readVoting(voting));
    }
    return event;
}

DemoServerData readServer(const Value& map) {
    DemoServerData server{required(map, "path"),
                          text(map, "short_code", required(map, "path")),
                          text(map, "description"),
                          text(map, "community"),
                          flag(map, "verification", false),
                          {},
                          {},
                          {}};
    for (const Value& user : list(map, "users")) {
        server.users.append({required(user, "login"), required(user, "password"),
                             required(user, "profile_id"), required(user, "participant_id"),
                             text(user, "email"), flag(user, "registered", true)});
    }
    for (const Value& deposit : list(map, "deposits")) {
        server.deposits.append({required(deposit, "participant"), required(deposit, "event"),
                                flag(deposit, "wrong_key", false)});
    }
    for (const Value& group : list(map, "groups")) {
        DemoGroup demoGroup{required(group, "id"), required(group, "name"), {}};
        for (const Value& event : list(group, "events")) {
            demoGroup.events.append(readEvent(event));
        }
        server.groups.append(std::move(demoGroup));
    }
    return server;
}

}  // namespace

Result<DemoData> DemoData::load(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return Result<DemoData>::failure(QStringLiteral("cannot read ") + file);
    }
    const Result<Value> root = YamlConverter::_toMap(QString::fromUtf8(in.readAll()));
    if (!root || !root->is_object()) {
        return Result<DemoData>::failure(file + QStringLiteral(": not a YAML map: ") +
                                         root.error());
    }
    try {
        // Without an "update" section this is null, and the texts below become "0.1.0r" for the
        // revision and empty for the other two.
        const Value update = mapOrNull(*root, "update");
        DemoData data{required(*root, "seed"),
                      integer(*root, "fresh_codes_per_event"),
                      {text(update, "revision", QStringLiteral("0.1.0r")), text(update, "filename"),
                       text(update, "dir")},
                      {}};
        for (const Value& server : list(*root, "servers")) {
            data.servers.append(readServer(server));
        }
        return data;
    } catch (const std::exception& error) {
        return Result<DemoData>::failure(file + QStringLiteral(": ") +
                                         QString::fromUtf8(error.what()));
    }
}
