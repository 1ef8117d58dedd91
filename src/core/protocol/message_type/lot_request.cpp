/*
 * Builds the lot-request map. The code is put in as given, so encrypting it is the caller's step.
 */
#include "core/protocol/message_type/lot_request.h"

#include "core/protocol/message_type/message_date.h"

Value lotRequest(const QString& eventId, const QString& lotCodeEnc) {
    Value map = Value::object();
    map["Message-Type"] = "lot-request";
    map["Event-Id"] = toValue(eventId);
    map["Date"] = messageDate();
    map["Lot-Code~"] = toValue(lotCodeEnc);
    return map;
}
