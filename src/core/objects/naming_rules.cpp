/*
 * Checks the kinds of the members in a naming rules map and returns an empty object, so the caller
 * learns only whether the check passed.
 */
#include "core/objects/naming_rules.h"

#include "core/objects/map_kinds.h"

Result<NamingRules> NamingRules::fromMap(const Value& map) {
    if (!map.is_object()) {
        return Result<NamingRules>::failure(QStringLiteral("naming_rules is not a map"));
    }
    // Missing and null members pass, so an empty map succeeds; a char_list may also be a number,
    // but not a list.
    if (auto checked = checkMapKinds(map, {{"char_list", MapKind::Scalar},
                                           {"final_length", MapKind::Integer},
                                           {"crc_length", MapKind::Integer},
                                           {"group_length", MapKind::Integer},
                                           {"group_separator", MapKind::Text},
                                           {"pattern", MapKind::Text}});
        !checked) {
        return Result<NamingRules>::failure(checked.error());
    }
    return NamingRules{};
}
