#pragma once
// An event on a voting server, the frame of its votings.

#include <QString>

class VotingEvent {
public:
    QString id;
};
