#pragma once
// A group of events on a voting server.

#include <QString>

class Group {
public:
    QString id;
};
