/*
 * Checks the kinds of the members in a credential rules map and returns an empty object, so
 * success means only that no listed member had the wrong kind.
 */
#include "core/objects/credential_rules.h"

#include "core/objects/map_kinds.h"

Result<CredentialRules> CredentialRules::fromMap(const Value& map) {
    if (!map.is_object()) {
        return Result<CredentialRules>::failure(QStringLiteral("credential_rules is not a map"));
    }
    // The prefix may be a text, a number or a flag, since Scalar refuses only lists and maps.
    if (auto checked = checkMapKinds(map, {{"prefix", MapKind::Scalar},
                                           {"counter_width", MapKind::Integer},
                                           {"crc_length", MapKind::Integer},
                                           {"group_length", MapKind::Integer},
                                           {"group_separator", MapKind::Text},
                                           {"pattern", MapKind::Text}});
        !checked) {
        return Result<CredentialRules>::failure(checked.error());
    }
    return CredentialRules{};
}
