#pragma once
// Redeems a participation code: the code goes to the server encrypted for it.

#include "core/protocol/value.h"

#include <QString>

[[nodiscard]] Value lotRequest(const QString& eventId, const QString& lotCodeEnc);
