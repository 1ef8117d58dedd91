/*
 * Reads the code rules of an event in two steps: a check of members by kind, then the reading of
 * those that are kept. An object is built only after every check has passed.
 */
#include "core/objects/lot_code_rules.h"

#include "core/objects/map_kinds.h"
#include "core/protocol/s_utils.h"

Result<LotCodeRules> LotCodeRules::fromMap(const Value& map) {
    if (!map.is_object()) {
        return Result<LotCodeRules>::failure(QStringLiteral("lot_code_rules is not a map"));
    }
    if (auto checked = checkMapKinds(map, {{"char_list", MapKind::Scalar},
                                           {"final_length", MapKind::Integer},
                                           {"group_length", MapKind::Integer},
                                           {"group_separator", MapKind::Text}});
        !checked) {
        return Result<LotCodeRules>::failure(checked.error());
    }
    auto crcLength = SUtils::mapValueInt(map, "crc_length", 1);
    if (!crcLength) {
        return Result<LotCodeRules>::failure(crcLength.error());
    }
    auto pattern = SUtils::mapValueText(map, "pattern");
    if (!pattern) {
        return Result<LotCodeRules>::failure(pattern.error());
    }
    LotCodeRules rules;
    // The text form is used because the list may arrive as a number: 123456789 becomes
    // "123456789". Lists and maps were already refused by the Scalar check.
    rules.charList = SUtils::mapValueTextForm(map, "char_list", kDefaultCharList);
    rules.crcLength = *crcLength;
    rules.pattern = *pattern;
    return rules;
}

// The list has to parse as one 64-bit integer, so "0123456789" is numeric, while "ABC123" and an
// empty list are not.
bool LotCodeRules::isNumeric() const {
    bool ok = false;
    (void)charList.toLongLong(&ok, 10);
    return ok;
}
