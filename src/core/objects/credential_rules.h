#pragma once
// The rules an event gives for participant credentials. The client keeps
// nothing of them; reading only checks that the event map is well formed.

#include "core/protocol/value.h"
#include "core/utils/result.h"

class CredentialRules {
public:
    [[nodiscard]] static Result<CredentialRules> fromMap(const Value& map);
};
