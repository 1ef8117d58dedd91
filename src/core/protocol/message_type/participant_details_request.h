#pragma once
// Asks a server what it knows of a participant, above all its public keys.

#include "core/protocol/value.h"

#include <QString>

[[nodiscard]] Value participantDetailsRequest(const QString& participantId);
