#pragma once
// One voting of an event.

#include <QString>

class Voting {
public:
    QString id;
};
