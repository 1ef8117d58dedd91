/*
 * Reads a participant's public key text, treating its absence as a valid answer.
 */
#include "core/objects/participant_data.h"

#include "core/protocol/s_utils.h"

Result<ParticipantData> ParticipantData::fromMap(const Value& map) {
    if (!map.is_object()) {
        return Result<ParticipantData>::failure(QStringLiteral("Participant-Data is not a map"));
    }
    const Value key = SUtils::mapValue(map, "public_key");
    ParticipantData data;
    // Null is tested before the kind, since a missing key is allowed but a number or a list in its
    // place is not.
    if (key.is_null()) {
        return data;
    }
    if (!key.is_string()) {
        return Result<ParticipantData>::failure(
            QStringLiteral("the value of 'public_key' is not a text"));
    }
    data.publicKey = toQString(key);
    return data;
}
