#pragma once
// Asks a server for all votings of an event.

#include "core/protocol/value.h"

#include <QString>

[[nodiscard]] Value votingListRequest(const QString& eventId);
