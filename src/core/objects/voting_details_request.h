#pragma once
// Asks a server for one voting with its options.

#include "core/objects/voting.h"
#include "core/objects/voting_event.h"
#include "core/protocol/value.h"

[[nodiscard]] Value votingDetailsRequest(const VotingEvent& event, const Voting& voting);
