#pragma once
// The ballot: the user's votes on one voting, read from the filled-in voting,
// and sending it.

#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/objects/receipt_store.h"
#include "core/objects/voting.h"
#include "core/objects/voting_event.h"
#include "core/protocol/server_response.h"
#include "core/protocol/value.h"

#include <QCoro/QCoroTask>

#include <memory>

// Has no "Date": the server takes the time of arrival.
[[nodiscard]] Value ballot(const VotingEvent& event, const Voting& voting);

// The server's answer to a sent ballot, and whether it accepted the ballot.
struct SentBallot {
    ServerResponse answer;
    bool accepted = false;
};

// Sends the voting's ballot signed with the event account (`loc` names the
// caller in log lines). An accepted ballot leaves its receipt in `receipts`
// and marks the voting as voted in the account, whoever still waits for it.
[[nodiscard]] QCoro::Task<SentBallot> sendBallot(std::shared_ptr<Account> account,
                                                 std::shared_ptr<ApiServer> server,
                                                 std::shared_ptr<VotingEvent> event,
                                                 std::shared_ptr<Voting> voting,
                                                 ReceiptStore receipts, QString loc);
