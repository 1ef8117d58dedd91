#pragma once
// The "Date" entry of request messages: the current local time as message date.

#include "core/protocol/value.h"

[[nodiscard]] Value messageDate();
