#include "core/objects/ballot.h"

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
    if (const auto comment = voting.ballotVotingComment()) {
        map["Comment"] = toValue(*comment);
    }
    return map;
}
