#pragma once
// What a verification service's status document says about the participant
// that is logged in there.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

#include <optional>

struct KeyData {
    QString participantId{};
    QString profileId{};
    std::optional<QString> credential{};
    std::optional<QString> participantStatus{};
    std::optional<QString> urlLogout{};
    std::optional<QString> urlRegister{};
    std::optional<QString> urlRenewal{};

    // None unless the document names both the participant and the profile
    // ("profile" an object whose "id" may be any scalar). Fails on a member
    // of the wrong kind.
    [[nodiscard]] static Result<std::optional<KeyData>> fromMap(const Value& document);
};
