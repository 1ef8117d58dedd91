/*
 * Checks the ballot message that is made from a filled-in voting. The voting helper builds a
 * Voting through its normal reading step, the tests set votes and comments on it, and ballot turns
 * it into a map that YamlWriter writes as text. That text is compared whole, because the order of
 * keys, the quoting and the bare keys are all part of the message. One test takes the expected
 * body from the shared vector file, the others spell it out.
 */
#include "core/objects/ballot.h"

#include "core/protocol/yaml_converter.h"
#include "core/protocol/yaml_writer.h"
#include "support/vectors.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A voting as the details request delivers it: the comment rules, when
// given, have made the comment objects.
std::shared_ptr<Voting> voting(const char* type, const char* rules = nullptr,
                               const QString& id = QStringLiteral("v")) {
    Value map = Value{{"id", id.toStdString()}, {"type", type}};
    // The first id is a number and the others are texts; in the ballot all of them must come out
    // as quoted texts.
    map["options"] =
        Value::array({Value{{"id", 1}, {"name", "Eins"}}, Value{{"id", "2"}, {"name", "Zwei"}},
                      Value{{"id", "3"}, {"name", "Drei"}}});
    if (rules != nullptr) {
        map["comment_rules"] = YamlConverter::toMap(QString::fromUtf8(rules));
    }
    auto read = Voting::fromMap(map);
    EXPECT_TRUE(read.ok()) << read.error().toStdString();
    return read.ok() ? *read : std::make_shared<Voting>();
}

// The option must already have its comment object, which the voting gets only from rules that
// accept option comments.
void openComment(VotingOption& option, const char* text) {
    option.comment->isOpen = true;
    option.comment->text = QString::fromUtf8(text);
}

const VotingEvent kEvent(QStringLiteral("e1"));

QString head(const char* votingId = "v") {
    return QStringLiteral("Message-Type: ballot\nEvent-Id: e1\nVoting-Id: %1\nVotes:\n")
        .arg(QString::fromUtf8(votingId));
}

}  // namespace

TEST(BallotTest, VectorBallotIsWrittenAsTheVectorBody) {
    auto filled = voting("consensus-10", "{acceptance: 3}", QStringLiteral("17"));
    auto& options = filled->options;
    options[0]->vote = 2;
    // The comments in this test hold what plain YAML cannot carry as it stands: a colon with
    // quotes, blank lines between text, a # sign, and spaces at the ends.
    openComment(*options[0], "Gut: \"ja\"");
    // A comment written and then closed again is not sent.
    openComment(*options[1], "verworfen");
    options[1]->comment->isOpen = false;
    options[2]->vote = -100;
    openComment(*options[2], "  Zeile 1\n\nZeile 2\n");
    filled->votingComment->isOpen = true;
    filled->votingComment->text = QStringLiteral(" Alles #1, danke ");

    const Value file = YamlConverter::toMap(
        QString::fromUtf8(vectors::fileBytes(QStringLiteral("envelope.yaml"))));
    // The signed text starts with the signature line, and the ballot body ends before the To line.
    // Both ends are cut off to leave only what ballot has to produce.
    QStringList lines = toQString(file["ballot"]["signed"]).split(QLatin1Char('\n'));
    lines.removeFirst();  // the signature
    const auto to = lines.indexOf(QStringLiteral("To: vote.example.org"));
    // indexOf gives -1 when the line is missing, and the cut below would then take the wrong part.
    ASSERT_GT(to, 0);
    // join puts no line break after the last line, but the writer ends its text with one.
    const QString body = lines.mid(0, to).join(QLatin1Char('\n')) + QLatin1Char('\n');
    EXPECT_EQ(YamlWriter::write(ballot(kEvent, *filled)), body);
}

TEST(BallotTest, BallotForEachTypeAndCommentRule) {
    struct Case {
        const char* name;
        std::shared_ptr<Voting> voting;
        QString expected;
    };
    std::vector<Case> cases;

    auto single = voting("single-choice");
    single->setVoteSingle(*single->options[0]);
    // The second choice replaces the first, so the expected ballot has a vote only for option 2.
    single->setVoteSingle(*single->options[1]);
    cases.push_back(
        {"single choice without comment rules", single, head() + QStringLiteral(R"(  - id: "1"
    vote:
  - id: "2"
    vote: 1
  - id: "3"
    vote:
)")});

    auto multiple = voting("multiple-choice-2", "{acceptance: 1}");
    EXPECT_TRUE(multiple->setVoteMulti(*multiple->options[0], true));
    EXPECT_TRUE(multiple->setVoteMulti(*multiple->options[2], true));
    // The text is set but the comment stays closed, so the ballot has no Comment line at all.
    multiple->votingComment->text = QStringLiteral("nicht geöffnet");
    cases.push_back(
        {"voting comment that is not open", multiple, head() + QStringLiteral(R"(  - id: "1"
    vote: 1
  - id: "2"
    vote:
  - id: "3"
    vote: 1
)")});

    auto yesNo = voting("yes-no-rating", "{acceptance: 1}");
    yesNo->options[0]->vote = 1;
    // A vote of 0 is a real answer and is written as 0; only an option without a vote gets a bare
    // key.
    yesNo->options[1]->vote = 0;
    yesNo->options[2]->vote = -100;
    yesNo->votingComment->isOpen = true;
    yesNo->votingComment->text = QStringLiteral("  Danke  ");
    cases.push_back({"open voting comment", yesNo, head() + QStringLiteral(R"(  - id: "1"
    vote: 1
  - id: "2"
    vote: 0
  - id: "3"
    vote: -100
Comment: Danke
)")});

    auto consensus = voting("consensus-10", "{acceptance: 2, mandate_type: 1}");
    consensus->options[0]->vote = 0;
    // Mandate type 1 has opened the option comments while reading, so this text is sent without
    // opening it here. The spaces at both ends are cut off.
    consensus->options[0]->comment->text = QStringLiteral("  zu teuer ");
    consensus->options[1]->vote = 10;
    consensus->options[1]->comment->isOpen = false;
    consensus->options[2]->comment->text = QString();
    cases.push_back({"option comments", consensus, head() + QStringLiteral(R"(  - id: "1"
    vote: 0
    comment: zu teuer
  - id: "2"
    vote: 10
    comment:
  - id: "3"
    vote:
    comment:
)")});

    // Options read without comment objects (as the voting details request
    // delivers them) still send their empty comment.
    auto bare = voting("consensus-3", "{acceptance: 3}");
    for (const auto& option : bare->options) {
        option->comment.reset();
    }
    bare->options[0]->vote = 2;
    bare->votingComment.reset();
    // Acceptance 4 makes no comment objects when the voting is read, yet each option still sends
    // an empty comment.
    auto above = voting("consensus-5", "{acceptance: 4}");
    above->options[1]->vote = 4;
    cases.push_back(
        {"acceptance 3 without comment objects", bare, head() + QStringLiteral(R"(  - id: "1"
    vote: 2
    comment:
  - id: "2"
    vote:
    comment:
  - id: "3"
    vote:
    comment:
)")});
    cases.push_back({"acceptance above 3", above, head() + QStringLiteral(R"(  - id: "1"
    vote:
    comment:
  - id: "2"
    vote: 4
    comment:
  - id: "3"
    vote:
    comment:
)")});

    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const Value map = ballot(kEvent, *each.voting);
        // The ballot map carries no date of its own.
        EXPECT_FALSE(map.contains("Date"));
        EXPECT_EQ(YamlWriter::write(map), each.expected);
    }
}

TEST(BallotTest, OptionEntries) {
    auto rated = voting("consensus-10", "{acceptance: 2}");
    rated->options[0]->vote = -100;
    const Value entry = rated->votingOptionToMap(*rated->options[0]);
    // An option without comment text still gets the comment key, with an empty text as its value.
    EXPECT_EQ(entry, (Value{{"id", "1"}, {"vote", -100}, {"comment", ""}}));
    // The writer follows the order of the map, so the id has to come first in each entry.
    EXPECT_EQ(entry.begin().key(), "id");
    // Acceptance 2 covers the options only, so there is no comment for the voting as a whole.
    EXPECT_FALSE(rated->ballotVotingComment().has_value());
    // The voting that is asked decides about the comment key, not the option. This option comes
    // from a voting with comment rules, but the single choice voting has none, so its entry holds
    // only the id and an empty vote.
    EXPECT_EQ(voting("single-choice")->votingOptionToMap(*rated->options[1]),
              (Value{{"id", "2"}, {"vote", nullptr}}));
}
