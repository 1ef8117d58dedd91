#pragma once
// Asks a server for its public keys, community data and groups.

#include "core/protocol/value.h"

[[nodiscard]] Value serverDetailsRequest();
