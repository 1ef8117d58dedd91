#pragma once
// A group of events on a voting server, as its server lists it.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

#include <optional>

class Group {
public:
    QString id;
    QString name = QStringLiteral("n.a.");
    // Read for its kind only; the client administers nothing.
    std::optional<bool> administrable;

    // One element of a server's "Groups" list: "id" must be a text (taken as
    // it is), "name" defaults to "n.a.", "administrable" must be a flag.
    [[nodiscard]] static Result<Group> fromMap(const Value& map);
};
