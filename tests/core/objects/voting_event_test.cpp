/*
 * Checks how voting events and their votings are read from YAML answers, and how an event takes
 * over the answers to its two requests. The fromMap functions build new objects and report values
 * of the wrong kind as a failed Result, while _readDetails refills an existing event with its
 * data, its counts and its sorted votings. Most tests feed maps in directly; the request tests at
 * the end send the same kind of text through a local HTTPS server. One sample answer serves many
 * of the tests, so a change to its votings or their statuses shifts the expected counts and orders
 * in several places.
 */
#include "core/objects/voting_event.h"

#include "core/objects/api_server.h"
#include "core/protocol/yaml_converter.h"
#include "core/utils/log.h"
#include "support/https_test_server.h"
#include "support/scoped_env.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include "support/log_capture.h"

namespace {

// Parses test input. A mistake in the YAML is reported as a failure of the test, and an empty map
// is returned so that the test can go on without reading a value that is not there.
Value yaml(const char* text) {
    auto map = YamlConverter::_toMap(QString::fromUtf8(text));
    EXPECT_TRUE(map.ok()) << map.error().toStdString();
    return map.ok() ? std::move(map).value() : Value::object();
}

// "a b c" as a list of texts.
QStringList list(const char* words) {
    // Empty parts are skipped so that "" gives an empty list and not a list with one empty text.
    // The sorting rows without an order or without votings depend on this.
    return QString::fromUtf8(words).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Gives the ids in the order in which the event holds its votings, so one comparison covers both
// content and order.
QStringList idsOf(const VotingEvent& event) {
    QStringList ids;
    for (const auto& voting : event.votings) {
        ids.append(voting->id);
    }
    return ids;
}

// An event details answer as a server sends it: the client data is a YAML
// text inside the map, and the counts are not part of the event data.
constexpr const char* kDetailsAnswer = R"(Message-Type: event-details
Event-Data:
  id: e1
  name: "  Jahresversammlung  "
  date: "2026-03-01T10:00:00+00:00"
  lot_code_deposited: 1
  estimated_turnout: 40
  created_on: 2026-01-02
  created_by: admin
  admins: [a, b]
  lot_code_rules:
    char_list: 123456789
    crc_length: 2
    pattern: "###-###"
    final_length: 8
  naming_rules: {char_list: ABC, final_length: 5, pattern: "##"}
  credential_rules: {prefix: 7, counter_width: 3}
  client_data: |
    description: "# Willkommen"
    short-description: Kurz
    link-url: https://example.org/info
    data-rev: 3
    link-name: Info
    image:
    voting-sort-order: [v3, 17]
Participants:
  lots_created: 10
  lots_redeemed: 4
  keys_submitted: 4
Votings:
  - id: v1
    title: Erste
    status: open
    type: single-choice
    period_start: 2026-03-01T10:00:00Z
    options:
      - {id: 1, name: " Ja "}
      - {id: 2, name: 42}
      - {id: x, name: Nein, client_data: "description: mehr"}
  - id: v2
    status: open
  - id: "17"
    status: finished
    voting_result:
      participants: 3
      options: {"opt:1": {"vote:1": 3}}
  - id: v3
    status: paused
)";

}  // namespace

TEST(VotingEventTest, ReadsTheEventMapWithItsInnerClientData) {
    const Value body = yaml(kDetailsAnswer);
    // Gets the inner map alone. The votings stand beside it in the answer, which is why the event
    // has none at the end of this test.
    auto read = VotingEvent::fromMap(body["Event-Data"]);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // The first star opens the Result, the second the pointer it holds.
    const VotingEvent& event = **read;
    EXPECT_EQ(event.id, QStringLiteral("e1"));
    // The sample has two blanks on either side of the name; they are trimmed.
    EXPECT_EQ(event.name, QStringLiteral("Jahresversammlung"));
    ASSERT_TRUE(event.date.has_value());
    // Compared in UTC, so the result does not depend on the time zone the date is kept in.
    EXPECT_EQ(event.date->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    // The sample has the number 1 here, which is read as true.
    EXPECT_TRUE(event.lotCodeDeposited);
    // YAML sees 123456789 as a number, yet the character list has to arrive as text. As it
    // consists of digits alone, the rules count as numeric.
    EXPECT_EQ(event.lotCodeRules.charList, QStringLiteral("123456789"));
    EXPECT_TRUE(event.lotCodeRules.isNumeric());
    EXPECT_EQ(event.lotCodeRules.crcLength, 2);
    EXPECT_EQ(event.lotCodeRules.pattern, QStringLiteral("###-###"));
    EXPECT_EQ(event.clientData.description, QStringLiteral("# Willkommen"));
    EXPECT_EQ(event.clientData.shortDescription, QStringLiteral("Kurz"));
    EXPECT_EQ(event.clientData.linkUrl, QStringLiteral("https://example.org/info"));
    // The entry 17 is a number in the YAML and becomes the text "17", so that it can match the
    // voting whose id is the quoted "17".
    EXPECT_EQ(event.clientData.votingSortOrder, list("v3 17"));
    EXPECT_TRUE(event.votings.empty());
}

// An id is enough for an event. The missing members get defaults, among them a check length of 1
// and the default character list, which is not numeric.
TEST(VotingEventTest, DefaultsOfAnAlmostEmptyEvent) {
    auto read = VotingEvent::fromMap(Value{{"id", " e2 "}});
    ASSERT_TRUE(read.ok());
    const VotingEvent& event = **read;
    EXPECT_EQ(event.id, QStringLiteral("e2"));
    EXPECT_EQ(event.name, QString());
    // An event read from a map without a date has none, unlike one constructed from an id, which
    // is checked at the end of this test.
    EXPECT_FALSE(event.date.has_value());
    EXPECT_FALSE(event.lotCodeDeposited);
    EXPECT_EQ(event.lotCodeRules.charList, LotCodeRules::kDefaultCharList);
    EXPECT_FALSE(event.lotCodeRules.isNumeric());
    EXPECT_EQ(event.lotCodeRules.crcLength, 1);
    EXPECT_EQ(event.lotCodeRules.pattern, QString());
    EXPECT_EQ(event.votingCount.open + event.votingCount.idle + event.votingCount.closed +
                  event.votingCount.finished,
              0);
    // Made by id alone, an event starts with the current time.
    EXPECT_TRUE(VotingEvent(QStringLiteral("x")).date.has_value());
}

// The sample's first voting has three options. The second has the number 42 as its name and is
// left out with a log entry, so two remain and the option "x" moves up to index 1.
TEST(VotingEventTest, ReadsVotingsAndSkipsOnlyTheUnreadableOption) {
    const Value body = yaml(kDetailsAnswer);
    // Has to exist before the voting is read, since the entry about the skipped option is written
    // during that call.
    LogCapture log;
    auto first = Voting::fromMap(body["Votings"][0]);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    const Voting& voting = **first;
    EXPECT_EQ(voting.title, QStringLiteral("Erste"));
    EXPECT_EQ(voting.type, QStringLiteral("single-choice"));
    // Asserted because the lines below index into the options.
    ASSERT_EQ(voting.options.size(), 2U);
    // An option may have a number as its id and gets it as text, while a voting with a number as
    // its id is refused.
    EXPECT_EQ(voting.options[0]->id, QStringLiteral("1"));
    EXPECT_EQ(voting.options[0]->name, QStringLiteral("Ja"));
    EXPECT_FALSE(voting.options[0]->vote.has_value());
    EXPECT_FALSE(voting.options[0]->comment.has_value());
    EXPECT_EQ(voting.options[1]->id, QStringLiteral("x"));
    EXPECT_EQ(voting.options[1]->clientData.description, QStringLiteral("mehr"));
    EXPECT_TRUE(log.contains(QStringLiteral("Voting fromMap -> create votingOptions -> error: ")));
    EXPECT_FALSE(voting.commentRules.has_value());
    EXPECT_FALSE(voting.votingComment.has_value());

    auto second = Voting::fromMap(body["Votings"][1]);
    ASSERT_TRUE(second.ok());
    // A voting without title or type still reads, with "n.a" as the placeholder. The same goes for
    // the status of a voting made from an empty map.
    EXPECT_EQ((*second)->title, QStringLiteral("n.a"));
    EXPECT_EQ((*second)->type, QStringLiteral("n.a"));
    EXPECT_EQ(Voting::fromMap(Value::object())->get()->status, QStringLiteral("n.a"));

    auto finished = Voting::fromMap(body["Votings"][2]);
    ASSERT_TRUE(finished.ok());
    EXPECT_EQ((*finished)->votingResult.participants, 3);
    // The sample stores the result under "opt:1" and "vote:1", while the lookup takes the bare
    // option id and vote number. It finds the count 3.
    EXPECT_EQ((*finished)->votingResult.valueByVote(QStringLiteral("1"), 1), 3);
}

// Reading is strict: one value of the wrong kind makes the whole event or voting fail instead of
// falling back to a default. Most rows have a valid id, so that the member named in the row is
// what causes the failure.
TEST(VotingEventTest, ValuesOfTheWrongKindMakeTheMapUnreadable) {
    struct Case {
        const char* name;
        const char* event;
    };
    // The last row shows that a failure travels upwards: a voting that cannot be read makes the
    // event around it unreadable. This differs from an option, which is merely left out of its
    // voting.
    const Case events[] = {
        {"id not text for a new event", "id: [e]"},
        {"estimated turnout as text", "{id: e, estimated_turnout: viele}"},
        {"created_on a list", "{id: e, created_on: [1]}"},
        {"date a map", "{id: e, date: {a: 1}}"},
        {"lot code check length as text", "{id: e, lot_code_rules: {crc_length: two}}"},
        {"lot code rules a list", "{id: e, lot_code_rules: [1]}"},
        {"naming rules length as text", "{id: e, naming_rules: {final_length: x}}"},
        {"credential rules separator a list",
         "{id: e, credential_rules: {group_separator: ['-']}}"},
        {"voting count as text", "{id: e, voting_count: {open: two}}"},
        {"an unreadable open voting", "{id: e, open_votings: [{id: 5}]}"},
    };
    for (const auto& [name, text] : events) {
        SCOPED_TRACE(name);
        // A typing error in a row does not pass unnoticed, because yaml() itself reports text that
        // cannot be parsed.
        EXPECT_FALSE(VotingEvent::fromMap(yaml(text)).ok());
    }
    // Two rows put the mistake inside the client data text. For a voting this is fatal, while an
    // event drops its client data and goes on.
    const Case votings[] = {
        {"id a number", "{id: 5}"},
        {"name a number", "{id: v, name: 5}"},
        {"period_end a list", "{id: v, period_end: [1]}"},
        {"vote key not an integer", "{id: v, voting_result: {options: {a: {yes: 1}}}}"},
        {"option result not a map", "{id: v, voting_result: {options: {a: 3}}}"},
        {"count not an integer", "{id: v, voting_result: {options: {a: {'1': x}}}}"},
        {"client data member of the wrong kind", "{id: v, client_data: 'data-rev: neu'}"},
        {"client data sort order not a list", "{id: v, client_data: 'voting-sort-order: v1'}"},
        {"mandate values not integers", "{id: v, comment_rules: {mandate_values: [a]}}"},
    };
    for (const auto& [name, text] : votings) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Voting::fromMap(yaml(text)).ok());
    }
}

// There are two levels of damage. If the client data as a whole is no YAML map in a text, the
// result is empty but still ok. If it is a map with a member of the wrong kind, the outcome
// depends on the owner, as the second half shows for an event.
TEST(VotingEventTest, ClientDataThatCannotBeReadIsEmpty) {
    struct Case {
        const char* name;
        Value value;
    };
    const Case cases[] = {
        {"absent", Value()},
        {"a map instead of a text", Value{{"description", "d"}}},
        {"not YAML", Value("description: [unclosed")},
        {"YAML but no map", Value("just a sentence")},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        auto data = ClientData::fromYaml(value);
        // Asserted before the value is used; an unreadable text is not an error at this level.
        ASSERT_TRUE(data.ok());
        EXPECT_EQ(data->description, QString());
        EXPECT_TRUE(data->votingSortOrder.isEmpty());
    }
    // Members of the wrong kind spoil a voting, but an event keeps going without its data.
    LogCapture log;
    // The description is fine and the list in created_by is not. The client data is replaced as a
    // whole, so the readable description is lost too.
    auto event = VotingEvent::fromMap(
        Value{{"id", "e"}, {"client_data", "description: d\ncreated_by: [x]\n"}});
    ASSERT_TRUE(event.ok());
    EXPECT_EQ((*event)->clientData.description, QString());
    EXPECT_TRUE(log.contains(QStringLiteral("=> Setting clientData = ClientData()")));
}

TEST(VotingEventTest, DetailsCountTheVotingsPerStatusAndSortThem) {
    auto event = std::make_shared<VotingEvent>(QStringLiteral("e1"));
    // A leftover from an earlier state. It has to be gone after reading, which shows that the
    // counts start from zero and are not added to the old ones.
    event->votingCount.closed = 7;
    ASSERT_TRUE(event->_readDetails(yaml(kDetailsAnswer)).ok());
    EXPECT_EQ(event->name, QStringLiteral("Jahresversammlung"));
    // v1 and v2 are open and "17" is finished. v3 has the status "paused", which belongs to none
    // of the four counters, so four votings give a sum of 3.
    EXPECT_EQ(event->votingCount.open, 2);
    EXPECT_EQ(event->votingCount.finished, 1);
    EXPECT_EQ(event->votingCount.idle, 0);
    EXPECT_EQ(event->votingCount.closed, 0);
    // The order [v3, 17] brings v3 to the front; 17 was then already second.
    EXPECT_EQ(idsOf(*event), list("v3 17 v1 v2"));
    // The sort order is rewritten as well: the server named two votings, and afterwards the list
    // names all four in their final order.
    EXPECT_EQ(event->clientData.votingSortOrder, list("v3 17 v1 v2"));
}

// The counts have two possible sources. Votings in the answer are counted by status; if there are
// none, the event data's voting_count is used.
TEST(VotingEventTest, CountsComeFromTheListedVotingsOrElseFromTheEventData) {
    const Value listed = yaml(kDetailsAnswer)["Votings"];
    const struct {
        const char* name;
        std::optional<Value> votings;  // none: the answer has no "Votings"
        qint64 open, finished, idle;
    } cases[] = {
        // Never the sum of both.
        {"votings listed", listed, 2, 1, 0},
        {"no votings", std::nullopt, 4, 6, 5},
        {"an empty list", Value::array(), 4, 6, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto event = std::make_shared<VotingEvent>(QStringLiteral("e1"));
        // Neither source gives a count for closed, so this old value has to become 0 in each row.
        event->votingCount.closed = 7;
        Value body = yaml(kDetailsAnswer);
        // Differs from what the listed votings give, so the result shows which source was used.
        // Adding both would give 6 open votings, not 2 or 4.
        body["Event-Data"]["voting_count"] = Value{{"open", 4}, {"finished", 6}, {"idle", 5}};
        if (c.votings) {
            body["Votings"] = *c.votings;
        } else {
            // The sample has votings of its own, so the key must be removed to get an answer
            // without them. An empty list is a separate row and has the same effect.
            body.erase("Votings");
        }
        ASSERT_TRUE(event->_readDetails(body).ok());
        EXPECT_EQ(event->votingCount.open, c.open);
        EXPECT_EQ(event->votingCount.finished, c.finished);
        EXPECT_EQ(event->votingCount.idle, c.idle);
        EXPECT_EQ(event->votingCount.closed, 0);
    }
}

// Reading details is all or nothing. The three faults sit in different parts of the answer, and
// after each of them the event must still have its old name and its one voting, even though the
// rest of the answer is readable.
TEST(VotingEventTest, UnreadableDetailsLeaveTheEventAsItWas) {
    auto event = std::make_shared<VotingEvent>(QStringLiteral("e1"));
    // Differs from the name in the sample, so a name taken over too early would show up.
    event->name = QStringLiteral("alt");
    event->votings.push_back(std::make_shared<Voting>());
    for (const char* broken : {"Votings: [{id: 1}]", "Participants: {lots_created: viele}",
                               "lot_code_rules: {pattern: [1]}"}) {
        SCOPED_TRACE(broken);
        Value body = yaml(kDetailsAnswer);
        // Held in a variable of its own so that it outlives the loop over its items.
        const Value patch = yaml(broken);
        for (const auto& [key, value] : patch.items()) {
            // This key belongs inside the event data, while the other two faults replace a block
            // at the top level of the answer.
            if (key == "lot_code_rules") {
                body["Event-Data"][key] = value;
            } else {
                body[key] = value;
            }
        }
        EXPECT_FALSE(event->_readDetails(body).ok());
        EXPECT_EQ(event->name, QStringLiteral("alt"));
        EXPECT_EQ(event->votings.size(), 1U);
    }
}

// Each row gives the server's order, the votings as listed, and both lists after sorting. For "Q B
// Z A" on A, C, B the unknown Q and Z drop out, B and A come first as named, and C, which is not
// named, follows: B A C.
TEST(VotingEventTest, SortOrder) {
    struct Case {
        const char* order;
        const char* votings;
        const char* sorted;
        // After sorting, the order names the votings that exist, without unknown entries and with
        // unnamed votings added. If there are no votings it is left untouched.
        const char* orderAfter;
    };
    const Case cases[] = {
        {"B A", "A B C", "B A C", "B A C"},
        {"", "A B", "A B", "A B"},
        // The named votings come first, in the order named; entries that name
        // no voting take no place, however many there are.
        {"Z A", "A B", "A B", "A B"},
        {"Z A", "B A", "A B", "A B"},
        {"X Y Z A", "A", "A", "A"},
        {"X Y Z A", "A B", "A B", "A B"},
        {"Q B Z A", "A C B", "B A C", "B A C"},
        // Without votings the order stays what the server sent.
        {"B A", "", "", "B A"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.order) + " on " + each.votings);
        VotingEvent event(QStringLiteral("e"));
        event.clientData.votingSortOrder = list(each.order);
        // The votings are added in the order of the row, because that order decides where the
        // unnamed ones end up.
        for (const QString& id : list(each.votings)) {
            auto voting = std::make_shared<Voting>();
            voting->id = id;
            event.votings.push_back(voting);
        }
        event._sortVotingList();
        EXPECT_EQ(idsOf(event), list(each.sorted));
        EXPECT_EQ(event.clientData.votingSortOrder, list(each.orderAfter));
    }
}

// Name and number of an icon are compared together. "idle" and "n.a" share the number, so the name
// alone tells them apart. "n.a" is also what a voting gets when its map has no status.
TEST(VotingEventTest, StatusIcons) {
    const std::pair<const char*, StatusIcon> cases[] = {
        {"open", {QStringLiteral("stop_circle_outlined"), 0xFFF44336}},
        {"closed", {QStringLiteral("check_circle_outlined"), 0xFF4CAF50}},
        {"finished", {QStringLiteral("bar_chart_outlined"), 0x8A000000}},
        {"idle", {QStringLiteral("play_circle_filled"), 0x73000000}},
        {"n.a", {QStringLiteral("device_unknown"), 0x73000000}},
    };
    for (const auto& [status, icon] : cases) {
        Voting voting;
        voting.status = QString::fromUtf8(status);
        EXPECT_EQ(voting.statusIcon(), icon) << status;
    }
}

// The two requests against a real HTTPS server with canned answers.
class VotingEventRequest : public ::testing::Test {
protected:
    // An assertion in SetUp keeps the test body from running, so a server that did not start is
    // reported here and not as a failed request.
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    // Must stay ahead of the next two members: they are initialised in the order of declaration
    // and ask the server for its certificate file and its address. They are also destroyed before
    // it.
    HttpsTestServer server;
    // Points the client at the test server's certificate file for the lifetime of the fixture.
    ScopedEnv ca{"TRELVO_CA_FILE", server.caFile().toUtf8()};
    std::shared_ptr<ApiServer> apiServer =
        std::make_shared<ApiServer>(server.url(QStringLiteral("/api")));
    // Its id is the Event-Id expected in the request.
    std::shared_ptr<VotingEvent> event = std::make_shared<VotingEvent>(QStringLiteral("e1"));
};

TEST_F(VotingEventRequest, EventDetailsRefillTheEvent) {
    server.replyWith(200, kDetailsAnswer);
    // waitFor runs the event loop until the coroutine has finished, so the event can be checked
    // right after it.
    const ServerResponse response = QCoro::waitFor(event->sEventDetailsRequest(apiServer, nullptr));
    EXPECT_FALSE(response.errorMessage().has_value());
    // Asserted because the next line takes the first request.
    ASSERT_EQ(server.requests().size(), 1);
    const Value sent = yaml(server.requests()[0].body.constData());
    EXPECT_EQ(sent["Message-Type"], "event-details-request");
    EXPECT_EQ(sent["Event-Id"], "e1");
    // The request was made with a null second argument, and the message then carries no sender.
    EXPECT_FALSE(sent.contains("From"));
    // Same order and count as when _readDetails is called directly, so the request hands the
    // answer on to the same reading.
    EXPECT_EQ(idsOf(*event), list("v3 17 v1 v2"));
    EXPECT_EQ(event->votingCount.open, 2);
}

// The answer arrives with status 200 and parses, but lacks the event data. The fault is reported
// through the returned response and the log, and the voting already there stays, although the
// answer has an empty voting list.
TEST_F(VotingEventRequest, EventDetailsWithoutEventData) {
    server.replyWith(200, "Message-Type: event-details\nVotings: []\n");
    event->votings.push_back(std::make_shared<Voting>());
    LogCapture log;
    const ServerResponse response = QCoro::waitFor(event->sEventDetailsRequest(apiServer, nullptr));
    EXPECT_EQ(response.errorMessage(),
              QStringLiteral("[ERROR]: Missing Key 'Event-Data' in serverResponse.bodyMap"));
    EXPECT_TRUE(log.contains(QStringLiteral("sEventDetailsRequest -> Missing Key 'Event-Data'")));
    EXPECT_EQ(event->votings.size(), 1U);
}

// A failed details request leaves the votings alone, in contrast to a failed list request, which
// clears them.
TEST_F(VotingEventRequest, FailedEventDetailsKeepTheVotings) {
    server.replyWith(500, "kaputt");
    event->votings.push_back(std::make_shared<Voting>());
    const ServerResponse response = QCoro::waitFor(event->sEventDetailsRequest(apiServer, nullptr));
    EXPECT_TRUE(response.errorMessage().has_value());
    EXPECT_EQ(event->votings.size(), 1U);
}

TEST_F(VotingEventRequest, VotingListReplacesTheVotingsInTheServersOrder) {
    server.replyWith(200, R"(Message-Type: voting-list
Votings:
  - {id: b, status: open}
  - {id: a, status: idle}
)");
    // Would put "a" first if the list were sorted. The expected order "b a" shows that this
    // request takes the votings as the server sends them.
    event->clientData.votingSortOrder = {QStringLiteral("a")};
    event->votings.push_back(std::make_shared<Voting>());
    // The answer has one open voting, yet this value has to stay at 9: a voting list does not
    // touch the counts.
    event->votingCount.open = 9;
    const ServerResponse response = QCoro::waitFor(event->sVotingListRequest(apiServer, nullptr));
    EXPECT_FALSE(response.errorMessage().has_value());
    const Value sent = yaml(server.requests()[0].body.constData());
    EXPECT_EQ(sent["Message-Type"], "voting-list-request");
    EXPECT_EQ(sent["Voting-Status"], "all");
    EXPECT_EQ(idsOf(*event), list("b a"));
    EXPECT_EQ(event->votingCount.open, 9);

    // A failed list leaves the event without votings.
    server.replyWith(404, "weg");
    const ServerResponse failed = QCoro::waitFor(event->sVotingListRequest(apiServer, nullptr));
    EXPECT_TRUE(failed.errorMessage().has_value());
    EXPECT_TRUE(event->votings.empty());
}
