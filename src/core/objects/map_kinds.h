#pragma once
// Checks that members of a server map have the kind the model expects, for
// the members the client reads without keeping them. A missing member (or
// none) always passes.

#include "core/protocol/s_utils.h"
#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <initializer_list>
#include <string_view>

enum class MapKind { Text, Integer, Scalar, Flag, Time, Map, List };

struct MapKindCheck {
    std::string_view key;
    MapKind kind;
};

// The member under `key` without copying it; null when `map` is no map or
// the member is missing or none. For lists and maps that are only read.
[[nodiscard]] inline const Value* memberOf(const Value& map, std::string_view key) {
    if (!map.is_object()) {
        return nullptr;
    }
    const auto found = map.find(key);
    return found == map.end() || found->is_null() ? nullptr : &*found;
}

[[nodiscard]] inline Status checkMapKinds(const Value& map,
                                          std::initializer_list<MapKindCheck> checks) {
    for (const auto& [key, kind] : checks) {
        const auto found = map.find(key);
        if (found == map.end() || found->is_null()) {
            continue;
        }
        QString error;
        switch (kind) {
            case MapKind::Text:
                error = SUtils::mapValueText(map, key).error();
                break;
            case MapKind::Integer:
                error = SUtils::mapValueInt(map, key).error();
                break;
            case MapKind::Time:
                error = SUtils::mapParseDateTime(map, key).error();
                break;
            case MapKind::Map:
                error = SUtils::mapValueMap(map, key).error();
                break;
            case MapKind::List:
                error = SUtils::mapValueList(map, key).error();
                break;
            case MapKind::Flag:
                if (!found->is_boolean()) {
                    error = QStringLiteral("the value of '%1' is not a flag")
                                .arg(QString::fromUtf8(key.data(), qsizetype(key.size())));
                }
                break;
            case MapKind::Scalar:
                if (!found->is_primitive()) {
                    error = QStringLiteral("the value of '%1' is not a single value")
                                .arg(QString::fromUtf8(key.data(), qsizetype(key.size())));
                }
                break;
        }
        if (!error.isEmpty()) {
            return Status::failure(error);
        }
    }
    return success();
}
