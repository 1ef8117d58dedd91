#pragma once
// The public data a server holds about a participant: above all the public
// key pair text it knows the participant by.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

#include <optional>

class ParticipantData {
public:
    std::optional<QString> publicKey;

    // Reads the "Participant-Data" map; "public_key" is trimmed, none when
    // missing. A key that is not a text fails the read.
    [[nodiscard]] static Result<ParticipantData> fromMap(const Value& map);
};
