#pragma once
// Asks a server for its groups.

#include "core/protocol/value.h"

[[nodiscard]] Value groupListRequest();
