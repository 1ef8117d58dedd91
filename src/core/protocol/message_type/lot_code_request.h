#pragma once
// Asks a server for participation codes deposited for the profile.

#include "core/protocol/value.h"

#include <QString>

[[nodiscard]] Value lotCodeRequest(const QString& eventId);
