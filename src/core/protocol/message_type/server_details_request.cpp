/*
 * Builds the server-details-request map, which asks for events and subgroups as well, dated when
 * called.
 */
#include "core/protocol/message_type/server_details_request.h"

#include "core/protocol/message_type/message_date.h"

Value serverDetailsRequest() {
    Value map = Value::object();
    map["Message-Type"] = "server-details-request";
    map["Include-Events"] = true;
    map["Include-Subgroups"] = true;
    map["Date"] = messageDate();
    return map;
}
