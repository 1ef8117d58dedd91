#pragma once
// Asks a server for the details, participant figures and votings of an event.

#include "objects/voting_event.h"
#include "protocol/value.h"

[[nodiscard]] Value eventDetailsRequest(const VotingEvent& event);
