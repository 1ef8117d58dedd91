#pragma once
// Asks a server for its groups.

#include "protocol/value.h"

[[nodiscard]] Value groupListRequest();
