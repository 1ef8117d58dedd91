#pragma once
// Readers for values taken from server maps: a missing value gives the
// default, texts are trimmed, and a value of the wrong kind is an error.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

class SUtils {
public:
    // The value under `key`, a text trimmed; `defaultValue` when the key is
    // missing or its value is none, or when `map` is not a map (logged).
    [[nodiscard]] static Value mapValue(const Value& map, std::string_view key,
                                        const Value& defaultValue = Value());
    // True for the flag true and the integer 1; false for everything else.
    [[nodiscard]] static bool mapValueBool(const Value& map, std::string_view key);
    // The ISO 8601 time under `key` (a number is read as its text); the default
    // when there is none or it does not parse. An invalid QDateTime stands for
    // none. Fails when the value is neither text nor number.
    [[nodiscard]] static Result<QDateTime> mapParseDateTime(const Value& map, std::string_view key,
                                                            const QDateTime& defaultValue = {});
    // The text under `key` with its %-escapes decoded; the default when the key
    // is missing or none.
    [[nodiscard]] static QString mapValueUrlDecoded(const Value& map, std::string_view key,
                                                    const QString& defaultValue = {});
    // German number with one or two decimals: 2 -> "2,0", 1.257 -> "1,26".
    [[nodiscard]] static QString formatDouble(double value);

    // Typed reads on top of mapValue. Each yields the default for a missing
    // value and fails, naming the key, for a value of another kind.
    [[nodiscard]] static Result<QString> mapValueText(const Value& map, std::string_view key,
                                                      const QString& defaultValue = {});
    [[nodiscard]] static Result<qint64> mapValueInt(const Value& map, std::string_view key,
                                                    qint64 defaultValue = 0);
    // An integer or a real.
    [[nodiscard]] static Result<double> mapValueDouble(const Value& map, std::string_view key,
                                                       double defaultValue = 0);
    // A list or a map; an empty one when missing.
    [[nodiscard]] static Result<Value> mapValueList(const Value& map, std::string_view key);
    [[nodiscard]] static Result<Value> mapValueMap(const Value& map, std::string_view key);
    // The text form of whatever scalar stands under `key` (17 -> "17").
    [[nodiscard]] static QString mapValueTextForm(const Value& map, std::string_view key,
                                                  const QString& defaultValue = {});

    // The text form of a value: a text itself, numbers and flags as written
    // (2.0, 17, true), none as "null", lists and maps as JSON.
    [[nodiscard]] static QString textForm(const Value& value);
    // An ISO 8601 date or time: YYYY-MM-DD, optionally with "T" or a blank and
    // HH[:MM[:SS[.fraction]]], optionally with "Z" or an offset ±HH[[:]MM];
    // the separators "-" and ":" may be left out. With a zone the result is
    // UTC, without one local time.
    [[nodiscard]] static std::optional<QDateTime> parseDateTime(const QString& text);
};
