#pragma once
// The rules an event gives for participant names. The client keeps nothing
// of them; reading only checks that the event map is well formed.

#include "core/protocol/value.h"
#include "core/utils/result.h"

class NamingRules {
public:
    [[nodiscard]] static Result<NamingRules> fromMap(const Value& map);
};
