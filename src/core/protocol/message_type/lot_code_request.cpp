/*
 * Builds the lot-code-request map for one event, dated at the time of the call.
 */
#include "core/protocol/message_type/lot_code_request.h"

#include "core/protocol/message_type/message_date.h"

Value lotCodeRequest(const QString& eventId) {
    Value map = Value::object();
    map["Message-Type"] = "lot-code-request";
    map["Event-Id"] = toValue(eventId);
    map["Date"] = messageDate();
    return map;
}
