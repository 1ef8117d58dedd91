/*
 * Reads a voting's comment rules from a server map. The list of vote values is strict, so one
 * element that is not an integer fails the whole read, while the three single numbers are lenient
 * and fall back to a fixed number.
 */
#include "core/objects/comment_rules.h"

#include "core/protocol/s_utils.h"
#include "core/utils/log.h"

namespace {

// The text form of the value parsed as a decimal integer: `missing` without
// a value, `unreadable` when it does not parse.
qint64 integerOf(const Value& map, std::string_view key, qint64 missing, qint64 unreadable) {
    const Value value = SUtils::mapValue(map, key);
    if (value.is_null()) {
        return missing;
    }
    bool ok = false;
    const qint64 number = SUtils::textForm(value).toLongLong(&ok, 10);
    return ok ? number : unreadable;
}

}  // namespace

Result<CommentRules> CommentRules::fromMap(const Value& map) {
    Log::d(QStringLiteral("CommentRules"), QStringLiteral("fromMap: ") + SUtils::textForm(map));
    if (!map.is_object()) {
        return Result<CommentRules>::failure(QStringLiteral("comment_rules is not a map"));
    }
    auto values = SUtils::mapValueList(map, "mandate_values");
    if (!values) {
        return Result<CommentRules>::failure(values.error());
    }
    CommentRules rules;
    for (const Value& value : *values) {
        if (!value.is_number_integer()) {
            return Result<CommentRules>::failure(
                QStringLiteral("mandate_values holds something other than an integer"));
        }
        rules.mandateValues.append(value.get<qint64>());
    }
    rules.acceptance = integerOf(map, "acceptance", -1, -1);
    // The two fallbacks differ here: an absent max_length gives -1, but one that is present and
    // does not parse, such as "abc", gives 299. The text "120" gives 120.
    rules.maxLength = integerOf(map, "max_length", -1, 299);
    rules.mandateType = integerOf(map, "mandate_type", -1, -1);
    return rules;
}
