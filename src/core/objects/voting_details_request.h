#pragma once
// Asks a server for one voting with its options.

#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/objects/voting.h"
#include "core/objects/voting_event.h"
#include "core/protocol/server_response.h"
#include "core/protocol/value.h"

#include <QCoro/QCoroTask>

#include <memory>

[[nodiscard]] Value votingDetailsRequest(const VotingEvent& event, const Voting& voting);

// Sends the request for the event's voting of that id, signed with the event
// account; `loc` names the caller in log lines.
[[nodiscard]] QCoro::Task<ServerResponse> sendVotingDetailsRequest(
    std::shared_ptr<Account> account, std::shared_ptr<ApiServer> server,
    std::shared_ptr<VotingEvent> event, QString votingId, QString loc);
