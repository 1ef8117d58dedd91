/*
 * Checks which entries the functions for the request types produce, and in which order. The order
 * matters because the entries are written and signed in it. Each function is called once per case,
 * its map goes through withDateChecked, which swaps the changing date for a marker, and the result
 * is compared as JSON text with the expected entries.
 */
#include "core/objects/event_details_request.h"
#include "core/objects/event_list_request.h"
#include "core/objects/group.h"
#include "core/objects/voting.h"
#include "core/objects/voting_details_request.h"
#include "core/objects/voting_event.h"
#include "core/protocol/message_type/group_list_request.h"
#include "core/protocol/message_type/key_submission.h"
#include "core/protocol/message_type/lot_code_request.h"
#include "core/protocol/message_type/lot_request.h"
#include "core/protocol/message_type/participant_details_request.h"
#include "core/protocol/message_type/server_details_request.h"
#include "core/protocol/message_type/voting_list_request.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The map with its "Date" replaced by a marker once the date is checked to be
// a message date of now.
Value withDateChecked(Value map) {
    // A map without "Date" passes unchanged: the key submission for an event has none, and the
    // comparison with the expected text then notices a date that is missing or too many.
    if (map.contains("Date")) {
        const QString date = toQString(map["Date"]);
        // The form allows neither fractions of a second nor a "Z", and the offset must be a whole
        // number of hours, as in "+01:00".
        static const QRegularExpression form(
            QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:00$)"));
        EXPECT_TRUE(form.match(date).hasMatch()) << date.toStdString();
        const QDateTime parsed = QDateTime::fromString(date, Qt::ISODate);
        // secsTo compares moments, so the offset of the parsed date doesn't matter. A minute
        // either way leaves room for a slow run.
        EXPECT_LE(qAbs(parsed.secsTo(QDateTime::currentDateTime())), 60) << date.toStdString();
        // Assigning to an existing key keeps its place, so the order of the entries can still be
        // compared.
        map["Date"] = "<date>";
    }
    return map;
}

}  // namespace

TEST(MessageType, EntriesInOrder) {
    Group group;
    group.id = QStringLiteral("g1");
    VotingEvent event;
    event.id = QStringLiteral("e1");
    Voting voting;
    voting.id = QStringLiteral("v1");

    const struct {
        const char* name;
        // Filled while the array is built, so the dates of all cases are taken shortly before the
        // loop checks them.
        Value map;
        const char* expected;
    } cases[] = {
        {"server details", serverDetailsRequest(),
         R"({"Message-Type":"server-details-request","Include-Events":true,
             "Include-Subgroups":true,"Date":"<date>"})"},
        {"group list", groupListRequest(),
         R"({"Message-Type":"group-list-request","Include-Admin-Info":false,
             "Include-Subgroups":true,"Date":"<date>"})"},
        {"event list", eventListRequest(group, true),
         R"({"Message-Type":"event-list-request","Group-Id":"g1","Include-Voting-Count":true,
             "Include-Open-Votings":true,"Include-Admin-Info":false,"Date":"<date>"})"},
        {"event details", eventDetailsRequest(event),
         R"({"Message-Type":"event-details-request","Event-Id":"e1","Date":"<date>"})"},
        {"voting list: date before event id", votingListRequest(QStringLiteral("e1")),
         R"({"Message-Type":"voting-list-request","Date":"<date>","Event-Id":"e1",
             "Voting-Status":"all"})"},
        {"voting details", votingDetailsRequest(event, voting),
         R"({"Message-Type":"voting-details-request","Event-Id":"e1","Voting-Id":"v1",
             "Include-Subgroups":true,"Date":"<date>"})"},
        {"participant details", participantDetailsRequest(QStringLiteral("p1")),
         R"({"Message-Type":"participant-details-request","Participant-Id":"p1",
             "Date":"<date>"})"},
        {"lot", lotRequest(QStringLiteral("e1"), QStringLiteral("iv:ct")),
         R"({"Message-Type":"lot-request","Event-Id":"e1","Date":"<date>",
             "Lot-Code~":"iv:ct"})"},
        {"lot code", lotCodeRequest(QStringLiteral("e1")),
         R"({"Message-Type":"lot-code-request","Event-Id":"e1","Date":"<date>"})"},
        {"key submission of an event account",
         keySubmission(QStringLiteral("iv:ct"), QStringLiteral("e1")),
         R"({"Message-Type":"key-submission","Credential~":"iv:ct","Event-Id":"e1"})"},
        {"key submission of the profile's account", keySubmission(std::nullopt, std::nullopt),
         R"({"Message-Type":"key-submission","Date":"<date>"})"},
        {"key submission with credential, no event",
         keySubmission(QStringLiteral("iv:ct"), std::nullopt),
         R"({"Message-Type":"key-submission","Credential~":"iv:ct","Date":"<date>"})"},
    };
    for (const auto& c : cases) {
        // The position of "Date" differs between types: it comes last for most, but before
        // "Event-Id" in the voting list and before "Lot-Code~" in the lot request. Parsing and
        // dumping the expected text removes the line breaks and indentation of the raw strings but
        // keeps their order.
        SCOPED_TRACE(c.name);
        // Compared as texts, so that a failure shows both orders.
        EXPECT_EQ(withDateChecked(c.map).dump(), Value::parse(c.expected).dump());
    }
}
