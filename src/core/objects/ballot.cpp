/*
 * Builds the ballot message from the filled-in voting, sends it signed and, once the server
 * accepts it, keeps the receipt and then marks the voting as voted in the account. A refused
 * ballot leaves both untouched and only its answer goes back to the caller.
 */
#include "core/objects/ballot.h"

#include "core/protocol/http_controller.h"

#include <QDateTime>

Value ballot(const VotingEvent& event, const Voting& voting) {
    Value map = Value::object();
    map["Message-Type"] = "ballot";
    map["Event-Id"] = toValue(event.id);
    map["Voting-Id"] = toValue(voting.id);
    Value votes = Value::array();
    for (const auto& option : voting.options) {
        votes.push_back(voting.votingOptionToMap(*option));
    }
    map["Votes"] = std::move(votes);
    // The key is left out altogether when the voting gives no comment.
    if (const auto comment = voting.ballotVotingComment()) {
        map["Comment"] = toValue(*comment);
    }
    return map;
}

QCoro::Task<SentBallot> sendBallot(std::shared_ptr<Account> account,
                                   std::shared_ptr<ApiServer> server,
                                   std::shared_ptr<VotingEvent> event,
                                   std::shared_ptr<Voting> voting, ReceiptStore receipts,
                                   QString loc) {
    SentBallot sent;
    sent.answer = co_await HttpController().serverRequestSigned(account, ballot(*event, *voting),
                                                                server, loc);
    sent.accepted = sent.answer.isOk(loc);
    if (sent.accepted) {
        // The receipt takes the request and answer texts from the response itself, because a
        // ballot built again need not match the signed text character for character.
        receipts.keep(ReceiptStore::receiptOf(
            *server, *event, *voting, sent.answer.requestBody.value_or(QString()),
            sent.answer.body.value_or(QString()), QDateTime::currentDateTimeUtc()));
        account->saveVoted(*voting);
    }
    co_return sent;
}
