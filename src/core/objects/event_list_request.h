#pragma once
// Asks a server for the events of one group.

#include "core/objects/group.h"
#include "core/protocol/value.h"

[[nodiscard]] Value eventListRequest(const Group& group, bool includeOpenVotings);
