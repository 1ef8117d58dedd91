/*
 * Builds the voting-list-request map for one event, with the status filter set to let votings of
 * all states through.
 */
#include "core/protocol/message_type/voting_list_request.h"

#include "core/protocol/message_type/message_date.h"

Value votingListRequest(const QString& eventId) {
    Value map = Value::object();
    map["Message-Type"] = "voting-list-request";
    map["Date"] = messageDate();
    map["Event-Id"] = toValue(eventId);
    map["Voting-Status"] = "all";
    return map;
}
