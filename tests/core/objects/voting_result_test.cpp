/*
 * Checks how the counted votes of a voting are read and summed up. The read helper turns YAML text
 * into a Value map and that into a VotingResult, which the tests then ask for figures per option.
 * Option and vote keys may carry a prefix before a colon, so the lookups use the bare option id.
 */
#include "core/objects/voting_result.h"

#include "core/protocol/yaml_converter.h"

#include <gtest/gtest.h>

namespace {

// EXPECT reports a failed step but does not stop the test, so each step falls back to an empty
// object or result instead of dereferencing a failure.
VotingResult read(const char* text) {
    auto map = YamlConverter::_toMap(QString::fromUtf8(text));
    EXPECT_TRUE(map.ok());
    auto result = VotingResult::fromMap(map.ok() ? *map : Value::object());
    EXPECT_TRUE(result.ok()) << result.error().toStdString();
    return result.ok() ? *result : VotingResult{};
}

const QString kA = QStringLiteral("a");

}  // namespace

TEST(VotingResultTest, ConsensusOptionFigures) {
    const VotingResult result = read(R"(
participants: 9
invalid: 1
options:
  "option:a": {"vote:0": 3, "vote:5": 1, "vote:10": 1, "vote:-100": 2, comment: 4}
)");
    EXPECT_EQ(result.participants, 9);
    EXPECT_EQ(result.invalid, 1);
    // 3 + 1 + 1 + 2 = 7: abstentions count as votes, the comment entry does not. The resistance
    // leaves the abstentions out: (0*3 + 5*1 + 10*1) / 5 = 3.0.
    EXPECT_EQ(result.votingsCount(kA), 7);
    EXPECT_EQ(result.valueByVote(kA, VotingResult::kAbstention), 2);
    EXPECT_EQ(result.valueByVote(kA, 7), 0);
    EXPECT_EQ(result.highestConsensusCount(kA), 3);
    EXPECT_DOUBLE_EQ(result.resistance(kA), 3.0);
}

TEST(VotingResultTest, MissingOptionsAndEmptyResultsYieldZero) {
    // Options given as a text or a list read as no options, not as an error.
    for (const char* text : {"{}", "options: none", "options: [1, 2]"}) {
        SCOPED_TRACE(text);
        const VotingResult result = read(text);
        EXPECT_EQ(result.participants, 0);
        EXPECT_EQ(result.invalid, 0);
        EXPECT_TRUE(result.optionResults.empty());
        EXPECT_EQ(result.highestConsensusCount(kA), 0);
        EXPECT_EQ(result.valueByVote(kA, 1), 0);
        EXPECT_EQ(result.votingsCount(kA), 0);
        EXPECT_EQ(result.highestOptionCount(), 0);
        EXPECT_EQ(result.resistance(kA), 0.0);
    }
}

TEST(VotingResultTest, ResistanceWithoutCountedVotesIsZero) {
    const VotingResult result = read(R"(
options:
  abstained: {"-100": 4}
  nobody: {"0": 0, "10": 0}
  onlyComment: {comment: x}
)");
    EXPECT_EQ(result.resistance(QStringLiteral("abstained")), 0.0);
    EXPECT_EQ(result.resistance(QStringLiteral("nobody")), 0.0);
    EXPECT_EQ(result.resistance(QStringLiteral("onlyComment")), 0.0);
    // Abstentions do not enter the resistance, yet they still count as votes.
    EXPECT_EQ(result.votingsCount(QStringLiteral("abstained")), 4);
}

TEST(VotingResultTest, ChoiceOptionsAndKeysWithPrefixes) {
    const VotingResult result = read(R"(
options:
  "opt:1": {"1": 9}
  "1": {"vote:1": 4}
  "2": {"1": 6}
  empty: {comment: none}
)");
    // "opt:1" and "1" are the same option; the later list replaces the earlier one.
    EXPECT_EQ(result.optionResults.size(), 3U);
    // The later list replaces the earlier one whole, so the count is 4, neither 9 nor 13, and the
    // highest is the 6 of option 2.
    EXPECT_EQ(result.valueByVote(QStringLiteral("1"), 1), 4);
    EXPECT_EQ(result.highestOptionCount(), 6);
}

TEST(VotingResultTest, KeyParsing) {
    EXPECT_EQ(VotingResult::_parseString(QStringLiteral("a:b:c")), QStringLiteral("c"));
    EXPECT_EQ(VotingResult::_parseString(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(*VotingResult::_parseInt(QStringLiteral("vote:-100")), -100);
    EXPECT_FALSE(VotingResult::_parseInt(QStringLiteral("vote:")).ok());
    EXPECT_FALSE(VotingResult::_parseInt(QStringLiteral("1.5")).ok());
}
