/*
 * Builds the request map for one group's id, where open votings are the caller's choice, voting
 * counts are requested and admin info is declined.
 */
#include "core/objects/event_list_request.h"

#include "core/protocol/message_type/message_date.h"

Value eventListRequest(const Group& group, bool includeOpenVotings) {
    Value map = Value::object();
    map["Message-Type"] = "event-list-request";
    map["Group-Id"] = toValue(group.id);
    map["Include-Voting-Count"] = true;
    map["Include-Open-Votings"] = includeOpenVotings;
    map["Include-Admin-Info"] = false;
    map["Date"] = messageDate();
    return map;
}
