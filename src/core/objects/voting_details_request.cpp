/*
 * Builds the request for a single voting and sends it signed with the account. The map is made
 * from the ids of the event and the voting and dated when it is built.
 */
#include "core/objects/voting_details_request.h"

#include "core/protocol/http_controller.h"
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

QCoro::Task<ServerResponse> sendVotingDetailsRequest(std::shared_ptr<Account> account,
                                                     std::shared_ptr<ApiServer> server,
                                                     std::shared_ptr<VotingEvent> event,
                                                     QString votingId, QString loc) {
    // The request reads nothing but the voting's id, so a blank Voting carrying that id is enough.
    Voting asked;
    asked.id = std::move(votingId);
    co_return co_await HttpController().serverRequestSigned(
        std::move(account), votingDetailsRequest(*event, asked), std::move(server), std::move(loc));
}
