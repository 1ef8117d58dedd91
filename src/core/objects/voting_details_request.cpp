#include "core/objects/voting_details_request.h"

#include "core/protocol/message_type/message_date.h"

Value votingDetailsRequest(const VotingEvent& event, const Voting& voting) {
    Value map = Value::object();
    map["Message-Type"] = "voting-details-request";
    map["Event-Id"] = toValue(event.id);
    map["Voting-Id"] = toValue(voting.id);
    map["Include-Subgroups"] = true;
    map["Date"] = messageDate();
    return map;
}
