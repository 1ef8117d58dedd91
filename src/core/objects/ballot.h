#pragma once
// The ballot: the user's votes on one voting, read from the filled-in voting.

#include "core/objects/voting.h"
#include "core/objects/voting_event.h"
#include "core/protocol/value.h"

// Has no "Date": the server takes the time of arrival.
[[nodiscard]] Value ballot(const VotingEvent& event, const Voting& voting);
