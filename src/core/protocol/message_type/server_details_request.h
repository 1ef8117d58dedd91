#pragma once
// Asks a server for its public keys, community data and groups.

#include "protocol/value.h"

[[nodiscard]] Value serverDetailsRequest();
