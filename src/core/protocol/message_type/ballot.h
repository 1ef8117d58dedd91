#pragma once
// The ballot: the user's votes on one voting, read from the filled-in voting.

#include "objects/voting.h"
#include "objects/voting_event.h"
#include "protocol/value.h"

// Has no "Date": the server takes the time of arrival.
[[nodiscard]] Value ballot(const VotingEvent& event, const Voting& voting);
