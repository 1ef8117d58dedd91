// Ballots built by the model from entered votes, for every voting type and
// comment rule of the demo data, sent to the real demo server: each is
// accepted, and the server stores exactly what was entered.

#include "core/objects/voting_comment.h"
#include "support/demo_profile.h"

#include <QRegularExpression>

#include <functional>
#include <stdexcept>

namespace {

// Runs one table of cases against two events on two demo servers. The fixture redeems a code for
// an account on each event and loads the event details. Each case then changes the loaded voting
// through its lambda, as the ballot screen would, and sends it. What the server stored is compared
// with the expected votes and comment. The cases share both accounts and both events, so the order
// of the rows shows up in the closing checks on the account's list of votings.
const QString kMeeting = QStringLiteral("verein/mv2025");
const QString kBudget = QStringLiteral("stadt/haushalt");

// Expected stored form of one option's vote. An empty Value as the vote stands for an option left
// unvoted, which differs from a vote of 0.
Value entry(const char* id, Value vote) {
    return Value{{"id", id}, {"vote", std::move(vote)}};
}
// An entry with a comment; an empty comment arrives as none.
Value entry(const char* id, Value vote, const char* comment) {
    // This form always has a "comment" key, null when the text is empty, while the two-argument
    // form has no such key. entry("3", Value(), "") therefore expects an option that could take a
    // comment but got none.
    Value map = entry(id, std::move(vote));
    map["comment"] = *comment == '\0' ? Value() : Value(comment);
    return map;
}

// Returns a reference into the voting itself, so what a case writes through it ends up in the
// ballot that is sent.
VotingOption& option(Voting& voting, const char* id) {
    for (const auto& each : voting.options) {
        if (each->id == QLatin1String(id)) {
            return *each;
        }
    }
    // A mistyped id in a case ends the test here instead of yielding some other option.
    throw std::out_of_range(id);
}

// The user opens an option's comment field and writes into it.
void comment(Voting& voting, const char* id, const char* text) {
    VotingOption& chosen = option(voting, id);
    // A failed ASSERT leaves only this helper; the calling case carries on and still sends its
    // ballot.
    ASSERT_TRUE(chosen.comment);
    chosen.comment->isOpen = true;
    // The literals contain umlauts, so the bytes have to be read as UTF-8 to match the expected
    // values.
    chosen.comment->text = QString::fromUtf8(text);
}

void votingComment(Voting& voting, const char* text) {
    ASSERT_TRUE(voting.votingComment);
    voting.votingComment->isOpen = true;
    voting.votingComment->text = QString::fromUtf8(text);
}

class Ballots : public DemoProfile {
protected:
    // An account for the event, redeemed by the profile, and the event's
    // votings as the ballot screen gets them.
    struct Participation {
        std::shared_ptr<ApiServer> server;
        std::shared_ptr<VotingEvent> event;
        std::shared_ptr<Account> account;
    };
    // Order matters: the event must be listed before a code can be redeemed for it, and the
    // redeemed account is needed for the details request. The checks are EXPECT because a gtest
    // ASSERT cannot be used in a function that returns a value; if the event is missing, the
    // account stays null and the caller has to test for that.
    Participation participate(const QString& path, const QString& groupId, const QString& eventId) {
        Participation participation{server(path), nullptr, nullptr};
        participation.event = listedEvent(participation.server, groupId, eventId);
        EXPECT_TRUE(participation.event);
        if (!participation.event) {
            return participation;
        }
        const CredentialResponse redeemed =
            redeem(participation.event, newCode(path, eventId), participation.server);
        EXPECT_EQ(redeemed.keySubmitted, true) << errorOf(redeemed.keyResponse);
        participation.account = redeemed.account;
        ServerResponse details = QCoro::waitFor(
            participation.event->sEventDetailsRequest(participation.server, redeemed.account));
        EXPECT_TRUE(details.isOk(QStringLiteral("test"))) << errorOf(details);
        return participation;
    }
};

TEST_F(Ballots, EveryTypeAndCommentRuleStoresWhatWasEntered) {
    const Participation meeting = participate(kAlpha, QStringLiteral("verein"), kMeeting);
    const Participation budget = participate(kBeta, QStringLiteral("stadt"), kBudget);
    // Both accounts are dereferenced below, so a failed participation must stop the test here.
    ASSERT_TRUE(meeting.account && budget.account);

    // Each row names a voting, the user's input and the stored result. The rows refer to the two
    // participations above rather than copying them. The meeting rows must stay in the order of
    // alphaVotings further down.
    const struct {
        const char* name;
        const Participation& at;
        const char* votingId;
        std::function<void(Voting&)> enter;
        Value votes;
        Value comment;
    } cases[] = {
        {"yes/no with a comment on the voting", meeting, "satzung",
         [](Voting& v) {
             option(v, "1").vote = 1;
             // The surrounding spaces are dropped: "Gut so" is what gets stored.
             votingComment(v, "  Gut so  ");
         },
         Value::array({entry("1", 1)}), "Gut so"},
        {"single choice, changed", meeting, "vorstand",
         [](Voting& v) {
             v.setVoteSingle(option(v, "1"));
             // The second choice replaces the first, and option 1 goes back to no vote, not to 0.
             v.setVoteSingle(option(v, "3"));
         },
         Value::array({entry("1", Value()), entry("2", Value()), entry("3", 1)}), Value()},
        {"two of four, a third refused", meeting, "beirat",
         [](Voting& v) {
             EXPECT_TRUE(v.setVoteMulti(option(v, "1"), true));
             EXPECT_TRUE(v.setVoteMulti(option(v, "2"), true));
             // With 1 and 2 chosen the limit of two is reached, so 3 is refused. Once 1 is
             // withdrawn, 3 is accepted, which leaves 2 and 3.
             EXPECT_FALSE(v.setVoteMulti(option(v, "3"), true));
             EXPECT_TRUE(v.setVoteMulti(option(v, "1"), false));
             EXPECT_TRUE(v.setVoteMulti(option(v, "3"), true));
         },
         Value::array({entry("1", Value()), entry("2", 1), entry("3", 1), entry("4", Value())}),
         Value()},
        {"any number, comments per option", meeting, "projekte",
         [](Voting& v) {
             for (const char* id : {"1", "2", "5"}) {
                 EXPECT_TRUE(v.setVoteMulti(option(v, id), true));
             }
             comment(v, "2", " Für die Jugend ");
             // Opened but left empty, on an option without a vote: stored just like option 3,
             // which is never touched.
             comment(v, "4", "");
             // Written, then the field closed again: it does not count.
             comment(v, "5", "verworfen");
             option(v, "5").comment->isOpen = false;
         },
         Value::array({entry("1", 1, ""), entry("2", 1, "Für die Jugend"), entry("3", Value(), ""),
                       entry("4", Value(), ""), entry("5", 1, "")}),
         Value()},
        {"consensus-3, abstention, unvoted, required comment", meeting, "haushalt",
         [](Voting& v) {
             option(v, "1").vote = 2;
             option(v, "2").vote = -100;
             // The rule looks at the option's current vote, so the votes have to be set first.
             // Here 2 calls for a comment and the abstention -100 does not.
             EXPECT_TRUE(VotingComment::commentRequiredForOption(*v.commentRules, option(v, "1")));
             EXPECT_FALSE(VotingComment::commentRequiredForOption(*v.commentRules, option(v, "2")));
             comment(v, "1", "Zu teuer");
             votingComment(v, "Insgesamt gut");
         },
         Value::array({entry("1", 2, "Zu teuer"), entry("2", -100, ""), entry("3", Value(), "")}),
         "Insgesamt gut"},
        {"consensus-5, every comment required", meeting, "termin",
         [](Voting& v) {
             // Checked before any vote is entered: the fields are already open and required
             // without the user doing anything.
             for (const auto& each : v.options) {
                 EXPECT_TRUE(each->comment && each->comment->isOpen && each->comment->isRequired);
             }
             option(v, "1").vote = 0;
             option(v, "2").vote = 4;
             option(v, "3").vote = -100;
             comment(v, "1", "Passt gut");
             comment(v, "2", "Urlaubszeit");
             comment(v, "3", "Weiß nicht");
         },
         Value::array({entry("1", 0, "Passt gut"), entry("2", 4, "Urlaubszeit"),
                       entry("3", -100, "Weiß nicht")}),
         Value()},
        {"consensus-10 without rules", meeting, "ort",
         [](Voting& v) {
             option(v, "1").vote = 10;
             option(v, "2").vote = 0;
         },
         Value::array({entry("1", 10), entry("2", 0), entry("3", Value())}), Value()},
        {"consensus-10, comments required for 9 and 10, no voting comment", budget, "vorschlaege",
         [](Voting& v) {
             option(v, "1").vote = 9;
             option(v, "2").vote = 3;
             option(v, "3").vote = -100;
             comment(v, "1", "Dringend nötig");
         },
         Value::array({entry("1", 9, "Dringend nötig"), entry("2", 3, ""), entry("3", -100, "")}),
         Value()},
        {"yes/no without rules", budget, "radweg", [](Voting& v) { option(v, "1").vote = 0; },
         Value::array({entry("1", 0)}), Value()},
    };
    std::map<QString, QString> sentTexts;
    // A failed ASSERT in the loop ends the whole test, so the later cases are not run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found =
            std::find_if(c.at.event->votings.begin(), c.at.event->votings.end(),
                         [&](const auto& v) { return v->id == QLatin1String(c.votingId); });
        ASSERT_NE(found, c.at.event->votings.end());
        Voting& voting = **found;
        c.enter(voting);
        ServerResponse sent = sendBallot(c.at.account, *c.at.event, voting, c.at.server);
        ASSERT_TRUE(sent.isOk(QStringLiteral("test"))) << errorOf(sent);
        EXPECT_FALSE(sent.requestBody->contains(QStringLiteral("Date:")));
        sentTexts[voting.id] = sent.requestBody.value_or(QString());

        const QString path = c.at.server == meeting.server ? kAlpha : kBeta;
        // Read from the demo server's own store under the account's user id, not from the reply to
        // the ballot.
        const auto stored = storedBallots(path, *c.at.account->userId);
        const auto storedBallot = stored.find(QString::fromLatin1(c.votingId));
        ASSERT_NE(storedBallot, stored.end());
        // Compares the whole array, so unvoted options and the order of the options count too.
        EXPECT_EQ(storedBallot->second.at("votes"), c.votes);
        EXPECT_EQ(storedBallot->second.at("comment"), c.comment);
    }

    // On the wire: an unvoted option is "vote:" with nothing after it, an
    // abstention -100.
    const QString& text = sentTexts[QStringLiteral("haushalt")];
    // MultilineOption lets ^ and $ match at every line of the request. Of the three options in
    // "haushalt", 3 is unvoted and matches here, 2 abstains and matches the next pattern, and 1
    // with "vote: 2" matches neither.
    static const QRegularExpression unvoted(QStringLiteral(R"(^\s+vote:$)"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression abstention(QStringLiteral(R"(^\s+vote: -100$)"),
                                               QRegularExpression::MultilineOption);
    EXPECT_EQ(text.count(unvoted), 1) << text.toStdString();
    EXPECT_EQ(text.count(abstention), 1) << text.toStdString();

    // Each account keeps what it voted, in the stored profile too.
    const QStringList alphaVotings{QStringLiteral("satzung"),  QStringLiteral("vorstand"),
                                   QStringLiteral("beirat"),   QStringLiteral("projekte"),
                                   QStringLiteral("haushalt"), QStringLiteral("termin"),
                                   QStringLiteral("ort")};
    // An ordered comparison: ballots are recorded in the order sent, and the two budget votings
    // belong to the other account.
    EXPECT_EQ(meeting.account->votings, alphaVotings);
    const std::shared_ptr<Wallet> storedProfile = storedWallet();
    // The lookup below takes the first stored server to be alpha, where the first code was
    // redeemed.
    ASSERT_TRUE(storedProfile && storedProfile->servers.size() == 2u);
    const auto restored =
        storedProfile->accountForEvent(*storedProfile->servers.front(), kMeeting, true);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->votings, alphaVotings);
}

}  // namespace
