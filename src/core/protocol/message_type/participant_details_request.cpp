/*
 * Builds the participant-details-request map for the given participant id, dated at the time of
 * the call.
 */
#include "core/protocol/message_type/participant_details_request.h"

#include "core/protocol/message_type/message_date.h"

Value participantDetailsRequest(const QString& participantId) {
    Value map = Value::object();
    map["Message-Type"] = "participant-details-request";
    map["Participant-Id"] = toValue(participantId);
    map["Date"] = messageDate();
    return map;
}
