#pragma once
// Asks a server for one voting with its options.

#include "objects/voting.h"
#include "objects/voting_event.h"
#include "protocol/value.h"

[[nodiscard]] Value votingDetailsRequest(const VotingEvent& event, const Voting& voting);
