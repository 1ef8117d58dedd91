#pragma once
// Asks a server for the details, participant figures and votings of an event.

#include "core/objects/voting_event.h"
#include "core/protocol/value.h"

[[nodiscard]] Value eventDetailsRequest(const VotingEvent& event);
