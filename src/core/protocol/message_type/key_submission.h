#pragma once
// Submits an account's keys to a server, with the credential that proves the
// account's right to them when it has one.

#include "core/protocol/value.h"

#include <QString>

#include <optional>

// An event account names its event (and no date); the profile's own account
// has no event id and sends the date instead.
[[nodiscard]] Value keySubmission(const std::optional<QString>& credentialEnc,
                                  const std::optional<QString>& eventId);
