#pragma once
// The demo data file read into plain structures: voting servers, their
// groups, events and votings, the accounts of the verification service and
// the deposited codes. What changes while the server runs (voting status,
// participants, ballots) is kept by the voting server, not here.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QList>
#include <QString>

struct DemoOption {
    QString id;
    QString name;
    Value clientData;  // map of the inner client data document
};

struct DemoVoting {
    QString id;
    QString title;
    QString status;  // idle, open, closed, finished
    QString type;
    QString periodStart;
    QString periodEnd;
    Value clientData;
    Value commentRules;  // map, or none for a voting without comments
    QList<DemoOption> options;
    Value seededResult;  // "participants", "invalid", "counts" (option -> vote -> count), or none
    // Lists (voting list, event details, open votings) leave "options" out, as
    // a server may for consensus and yes/no votings; the voting's details
    // still carry them. Set by the admin interface, never by the data file.
    bool listedWithoutOptions = false;
};

struct DemoEvent {
    QString id;  // group/name
    QString name;
    QString date;
    int estimatedTurnout = 0;
    int lotCodes = 0;    // codes derived from the seed
    Value lotCodeRules;  // map
    Value clientData;
    QList<DemoVoting> votings;
};

struct DemoGroup {
    QString id;
    QString name;
    QList<DemoEvent> events;
};

struct DemoUser {
    QString login;
    QString password;
    QString profileId;
    QString participantId;
    QString email;
    bool registered = true;
};

struct DemoDeposit {
    QString participantId;
    QString eventId;
    bool wrongKey = false;
};

struct DemoServerData {
    QString path;
    QString shortCode;
    QString description;
    QString community;
    bool verification = false;
    QList<DemoUser> users;
    QList<DemoDeposit> deposits;
    QList<DemoGroup> groups;
};

struct DemoUpdate {
    QString revision;
    QString filename;
    QString dir;
};

struct DemoData {
    QString seed;
    int freshCodesPerEvent = 0;
    DemoUpdate update;
    QList<DemoServerData> servers;

    // Reads the demo data file; the error names the entry that is wrong.
    [[nodiscard]] static Result<DemoData> load(const QString& file);
};
