/*
 * Builds the request as a map that names the event by its id; sending it is left to the caller.
 */
#include "core/objects/event_details_request.h"

#include "core/protocol/message_type/message_date.h"

Value eventDetailsRequest(const VotingEvent& event) {
    Value map = Value::object();
    map["Message-Type"] = "event-details-request";
    map["Event-Id"] = toValue(event.id);
    map["Date"] = messageDate();
    return map;
}
