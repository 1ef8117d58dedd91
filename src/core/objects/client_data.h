#pragma once
// Display data that the server keeps as a YAML text inside event, voting and
// option maps: descriptions, a link, and the order of an event's votings.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>
#include <QStringList>

class ClientData {
public:
    QString description;
    QString shortDescription;
    QString linkUrl;
    QStringList votingSortOrder;

    // Reads the "client_data" value of a server map. None and a map (not a
    // text) give empty data, as does a text that is not YAML; members of the
    // wrong kind make the read fail.
    [[nodiscard]] static Result<ClientData> fromYaml(const Value& value);
};
