#pragma once
// Asks a server for the events of one group.

#include "objects/group.h"
#include "protocol/value.h"

[[nodiscard]] Value eventListRequest(const Group& group, bool includeOpenVotings);
