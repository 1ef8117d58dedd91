#pragma once
// Reads YAML texts (server answers, client data, the profile text) into Values,
// resolving the YAML 1.2 core schema: plain scalars become none, flags,
// integers, reals or texts; quoted and block scalars stay texts.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

#include <string_view>

class YamlConverter {
public:
    // The map of `text`; an empty map (and an error line in the log) when the
    // text is not YAML or not a map. An empty or blank text is an empty map.
    [[nodiscard]] static Value toMap(const QString& text);

    // The map or list of `text`. Fails on text that is not YAML, on a document
    // that is neither a map nor a list, on map keys that are not texts and on
    // the non-finite numbers .inf and .nan.
    [[nodiscard]] static Result<Value> _toMap(const QString& text);
    [[nodiscard]] static Result<Value> _toMap(std::string_view utf8);

    // Whether a plain (unquoted, untagged) scalar with this text reads as a
    // text, rather than as none, a flag or a number.
    [[nodiscard]] static bool plainIsText(std::string_view text);
    // A decimal number with optional sign, fraction and exponent (12, -1.5, .5, 2e-3).
    [[nodiscard]] static bool isDecimalNumber(std::string_view text);
};
