// The controllers behind the event list, the sign-in, the voting list, the
// ballot and the results, with a scripted screen, against the demo server in
// each of its answer profiles: a voter finds the event, signs in with a
// code, fills in and sends a ballot of every voting type and reads the
// results of the finished votings.

#include "controllers/event/event_controller.h"
#include "controllers/page_requests.h"
#include "controllers/voting/voting_controller.h"
#include "controllers/voting/voting_list_controller.h"
#include "controllers/voting/voting_result_controller.h"
#include "core/objects/ballot_receipt.h"
#include "core/protocol/s_utils.h"
#include "support/demo_server.h"
#include "support/fake_interaction.h"
#include "support/print_qstring.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

const QString kPassword = QStringLiteral("Wahl-2026!");
// Both names must match what the demo server serves: kAlpha selects the server for its address,
// lot codes and stored ballots, and kMeeting is compared with the event ids and passed on when a
// lot code is requested.
const QString kAlpha = QStringLiteral("alpha");
const QString kMeeting = QStringLiteral("verein/mv2025");

// Gives nullptr when no voting has the id, so a caller checks the pointer, or what it was handed
// to, before reading from it.
std::shared_ptr<Voting> votingWithId(const std::vector<std::shared_ptr<Voting>>& list,
                                     const QString& id) {
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&id](const auto& voting) { return voting->id == id; });
    return found == list.end() ? nullptr : *found;
}

// Returns a reference into the voting itself, so what a screen sets on the option is set on the
// object it later sends. Needs the options to be loaded already.
VotingOption& optionWithId(Voting& voting, const QString& id) {
    for (const auto& option : voting.options) {
        if (option->id == id) {
            return *option;
        }
    }
    // A missing id marks the test as failed without stopping it. The reference still needs an
    // object to point at, hence the static one, which outlives the call and is shared by all
    // failed lookups.
    ADD_FAILURE() << "no option " << id.toStdString() << " in " << voting.id.toStdString();
    static VotingOption none;
    return none;
}

// Runs once per answer profile, which GetParam() hands to the demo server. The server, event and
// account stay null until the test body fills them in on its way, and both helpers below read
// them, so they can be called only after the sign-in.
class VoterScreens : public ::testing::TestWithParam<QString> {
protected:
    // A failed ASSERT here keeps GoogleTest from running the test body, so no step runs without a
    // demo server or an unlocked wallet.
    void SetUp() override {
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        ASSERT_TRUE(home.controller->onWalletDecrypted(wallet));
    }

    // The ballot screen's controller for a voting of the list, the options
    // completed from the server where the list left them out.
    std::unique_ptr<VotingController> ballotScreen(const std::shared_ptr<Voting>& voting) {
        auto controller =
            std::make_unique<VotingController>(ControllerRegistry::instance().context());
        // Blocks until the coroutine has finished. The controller gets the same shared voting that
        // the list holds, so the options it completes are visible to the caller through its own
        // pointer.
        QCoro::waitFor(controller->initController(server, account, voting, event));
        EXPECT_FALSE(voting->options.empty()) << voting->id.toStdString();
        return controller;
    }

    // The stored ballot of this profile's participant for the voting: option
    // id -> vote.
    std::map<QString, Value> storedVotes(const QString& votingId) const {
        std::map<QString, Value> votes;
        for (const Value& ballot : demo.ballots(kAlpha)) {
            // The server returns the ballots of every participant, so both the voting and the
            // participant have to match. With no match the map stays empty.
            if (toQString(ballot["voting_id"]) != votingId ||
                toQString(ballot["participant_id"]) != account->userId.value_or(QString())) {
                continue;
            }
            for (const Value& entry : ballot["votes"]) {
                // Ids are brought to text so that they can be compared with the QString keys of
                // the expected votes. An entry without a vote becomes an empty Value, which
                // differs from a vote of 0.
                votes[SUtils::textForm(entry["id"])] = entry.value("vote", Value());
            }
        }
        return votes;
    }

    // The order of these members matters: caFile reads the certificate path from demo while it is
    // being constructed, so demo has to be declared first.
    DemoServer demo{DemoServer::Options{{}, {}, GetParam()}};
    ScopedEnv caFile{"TRELVO_CA_FILE", demo.caFile().toUtf8()};
    ProfileHome home;
    FakeInteraction ui;
    std::shared_ptr<Wallet> wallet = newUnlockedWallet(QStringLiteral("Vera"), kPassword);
    std::shared_ptr<ApiServer> server;
    std::shared_ptr<VotingEvent> event;
    std::shared_ptr<Account> account;
};

// One long test on purpose of the chain: the server leads to the event, the event and a lot code
// to the account, and the account to the lists and ballots. ASSERT guards each value the next
// stage depends on, EXPECT the details that later stages can do without.
TEST_P(VoterScreens, FromTheEventListThroughEveryBallotToTheResults) {
    // The home screen hands the event list a server with its details.
    server = std::make_shared<ApiServer>(demo.serverUrl(kAlpha));
    ASSERT_TRUE(QCoro::waitFor(server->requestServerDetails(nullptr)).isOk(QStringLiteral("t")));
    ASSERT_TRUE(server->registrationRequired());

    // The event list: the group chosen, the open event listed with its counts.
    EventController events{ControllerRegistry::instance().context()};
    events.initController(server);
    const std::optional<Group> club = server->getGroupById(QStringLiteral("verein"));
    ASSERT_TRUE(club);
    QCoro::waitFor(events.onGroupsChanges(*club));
    ASSERT_TRUE(events.serverResponse.isOk(QStringLiteral("t")));
    const auto listed = events.activeEventsForGroup();
    const auto meeting = std::find_if(listed.begin(), listed.end(),
                                      [](const auto& each) { return each->id == kMeeting; });
    ASSERT_NE(meeting, listed.end());
    // Kept in the fixture because ballotScreen passes it to each ballot's controller.
    event = *meeting;
    EXPECT_EQ(event->name, QStringLiteral("Mitgliederversammlung 2025"));
    EXPECT_EQ(event->votingCount.open, 7);
    EXPECT_EQ(event->votingCount.finished, 3);
    ASSERT_TRUE(event->date);
    // Compared in UTC, so the time zone of the machine does not matter: 10:00 at an offset of
    // +02:00 is the same moment as 08:00 UTC.
    EXPECT_EQ(event->date->toUTC(), QDateTime(QDate(2025, 6, 14), QTime(8, 0), Qt::UTC))
        << "the event's date in the form the server wrote it";

    // The sign-in: a code of the event, and the voting list in its place.
    QCoro::waitFor(events.goToVotingLotPage(event));
    // With an empty list of codes, value(0) yields an empty string instead of reading out of
    // range.
    events.onInputChanged(demo.newLotCodes(kAlpha, kMeeting).value(0));
    ASSERT_TRUE(events.votingAllowNext());
    ASSERT_TRUE(QCoro::waitFor(events.onEventLotCodeSubmit()))
        << events.serverResponse.errorMessage().value_or(QString()).toStdString();
    ASSERT_EQ(ui.replacedTops.size(), 1u);
    account = events.votingAccount;
    ASSERT_TRUE(account);
    // storedVotes would otherwise fall back to an empty participant id and look for the wrong
    // ballots.
    ASSERT_TRUE(account->userId);

    // The voting list: active and past votings apart.
    VotingListController list{ControllerRegistry::instance().context()};
    list.initController(server, account, event);
    QCoro::waitFor(list.refreshList());
    ASSERT_FALSE(list.errorMessage) << list.errorMessage->text.toStdString();
    // The same seven that the event counted as open, and one for each entry of the table below, so
    // no open voting goes without a ballot.
    EXPECT_EQ(list.openList.size(), 7u);
    // One more than the three the event counts as finished; the two numbers are not expected to
    // agree.
    EXPECT_EQ(list.closedList.size(), 4u);

    // One row per voting: its id, the voter's actions on the screen, and the votes the server must
    // hold afterwards. Only the options named in stored are compared; others on the ballot go
    // unchecked.
    struct Ballot {
        const char* voting;
        std::function<void(VotingController&, Voting&)> fill;
        std::map<QString, Value> stored;
    };
    const Ballot ballots[] = {
        {"satzung",
         [](VotingController& screen, Voting& voting) {
             screen.setVotingValued(optionWithId(voting, QStringLiteral("1")), 1);
             EXPECT_TRUE(screen.setVotingComment(QStringLiteral("Endlich")));
         },
         {{QStringLiteral("1"), 1}}},
        {"vorstand",
         [](VotingController& screen, Voting& voting) {
             // Choosing option 2 must store 1 for it and an empty vote, not 0, for options 1 and
             // 3.
             screen.setVotingSingleChoice(optionWithId(voting, QStringLiteral("2")));
         },
         {{QStringLiteral("1"), Value()},
          {QStringLiteral("2"), 1},
          {QStringLiteral("3"), Value()}}},
        {"beirat",
         [](VotingController& screen, Voting& voting) {
             EXPECT_TRUE(screen.setVotingMultiple(optionWithId(voting, QStringLiteral("1")), true));
             EXPECT_TRUE(screen.setVotingMultiple(optionWithId(voting, QStringLiteral("3")), true));
             // Two options are picked already, and the third is refused. The refusal must also
             // leave no trace: option 4 is expected to be stored with an empty vote.
             EXPECT_FALSE(
                 screen.setVotingMultiple(optionWithId(voting, QStringLiteral("4")), true));
         },
         {{QStringLiteral("1"), 1},
          {QStringLiteral("2"), Value()},
          {QStringLiteral("3"), 1},
          {QStringLiteral("4"), Value()}}},
        {"projekte",
         [](VotingController& screen, Voting& voting) {
             EXPECT_TRUE(screen.setVotingMultiple(optionWithId(voting, QStringLiteral("5")), true));
         },
         {{QStringLiteral("5"), 1}, {QStringLiteral("1"), Value()}}},
        {"haushalt",
         [](VotingController& screen, Voting& voting) {
             // A deliberate 0 is a vote and must arrive as 0, unlike the empty Value of an option
             // left alone; -100 checks that a negative number keeps its sign.
             screen.setVotingValued(optionWithId(voting, QStringLiteral("1")), 0);
             screen.setVotingValued(optionWithId(voting, QStringLiteral("2")), 1);
             screen.setVotingValued(optionWithId(voting, QStringLiteral("3")), -100);
         },
         {{QStringLiteral("1"), 0}, {QStringLiteral("2"), 1}, {QStringLiteral("3"), -100}}},
        {"termin",
         [](VotingController& screen, Voting& voting) {
             screen.setVotingValued(optionWithId(voting, QStringLiteral("1")), 4);
             screen.setVotingValued(optionWithId(voting, QStringLiteral("2")), 0);
             screen.setVotingValued(optionWithId(voting, QStringLiteral("3")), 2);
             // Every option asks for a comment, and the server insists.
             for (const auto& option : voting.options) {
                 EXPECT_TRUE(screen.setOptionComment(*option, QStringLiteral("passt")));
             }
         },
         {{QStringLiteral("1"), 4}, {QStringLiteral("2"), 0}, {QStringLiteral("3"), 2}}},
        {"ort",
         [](VotingController& screen, Voting& voting) {
             screen.setVotingValued(optionWithId(voting, QStringLiteral("1")), 10);
             screen.setVotingValued(optionWithId(voting, QStringLiteral("2")), 3);
             screen.setVotingValued(optionWithId(voting, QStringLiteral("3")), 0);
         },
         {{QStringLiteral("1"), 10}, {QStringLiteral("2"), 3}, {QStringLiteral("3"), 0}}},
    };
    for (const Ballot& each : ballots) {
        SCOPED_TRACE(each.voting);
        const std::shared_ptr<Voting> voting =
            votingWithId(list.openList, QString::fromLatin1(each.voting));
        ASSERT_TRUE(voting);
        // Has to come before fill, which looks up options that may be loaded only here. A new
        // controller for each ballot also means that the receipts counted below belong to this
        // ballot alone.
        std::unique_ptr<VotingController> screen = ballotScreen(voting);
        each.fill(*screen, *voting);
        ASSERT_TRUE(QCoro::waitFor(screen->sendVotes()))
            << (screen->errorMessage ? screen->errorMessage->text.toStdString() : "");
        // Read back from the demo server, not from the controller, so this checks what was really
        // received.
        const std::map<QString, Value> stored = storedVotes(voting->id);
        for (const auto& [option, vote] : each.stored) {
            EXPECT_EQ(stored.count(option), 1u) << option.toStdString();
            // Calling at() for an absent option would throw and end the test. The text "missing"
            // equals none of the expected votes, which are numbers or empty, so the comparison
            // fails with a readable message instead.
            EXPECT_EQ(stored.count(option) ? stored.at(option) : Value("missing"), vote)
                << option.toStdString();
        }
        // The list has not been refreshed since before the first ballot, so it must learn of the
        // vote without asking the server again.
        EXPECT_TRUE(list.isVoted(*voting));
        ASSERT_EQ(screen->receipts.size(), 1u);
        EXPECT_EQ(screen->acceptedLines().size(), 1);
        EXPECT_TRUE(screen->receipts.front().verify().valid()) << "the receipt of the answer";
    }

    // The results of the finished votings, as the results screen reads them.
    VotingResultController results;
    // A voting that is not in the list arrives here as nullptr; the check on results.voting
    // catches that before its options are read.
    results.initController(votingWithId(list.closedList, QStringLiteral("vorsitz2024")));
    ASSERT_TRUE(results.voting);
    EXPECT_GT(results.participants(), 0);
    qint64 highest = 0;
    for (const auto& option : results.voting->options) {
        // Adds up the marks of all options, so two options marked as highest would give 2 and none
        // would give 0.
        highest += results.indicator(*option).highest;
    }
    EXPECT_EQ(highest, 1) << "one winner of the single choice";
    results.initController(votingWithId(list.closedList, QStringLiteral("logo")));
    ASSERT_TRUE(results.voting);
    // Without options the loop below would check nothing.
    ASSERT_FALSE(results.voting->options.empty());
    qint64 votes = 0;
    for (const auto& option : results.voting->options) {
        votes += results.votes(*option);
        EXPECT_FALSE(results.indicator(*option).label.isEmpty());
    }
    // Only the sum has to be positive, as a single option may have received no votes.
    EXPECT_GT(votes, 0);
}

INSTANTIATE_TEST_SUITE_P(AnswerProfiles, VoterScreens,
                         ::testing::ValuesIn(DemoServer::kAnswerProfiles),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // The profile becomes part of the test's name, and GoogleTest accepts
                             // only letters, digits and underscores there, so a new profile's name
                             // must keep to these and be unique.
                             return info.param.toStdString();
                         });

}  // namespace
