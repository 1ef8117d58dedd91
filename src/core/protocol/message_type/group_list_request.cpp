/*
 * Builds the group-list-request map, dated at the time of the call, with subgroups but without
 * admin info.
 */
#include "core/protocol/message_type/group_list_request.h"

#include "core/protocol/message_type/message_date.h"

Value groupListRequest() {
    Value map = Value::object();
    map["Message-Type"] = "group-list-request";
    map["Include-Admin-Info"] = false;
    map["Include-Subgroups"] = true;
    map["Date"] = messageDate();
    return map;
}
