// The figures of the results screen: the indicator per voting type, the
// chart's columns and bar heights, and the colour places of consensus votes.
#include "controllers/voting/voting_result_controller.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

namespace {

using Entries = std::vector<VoteResult>;
using Kind = ResultIndicator::Kind;
// Serves both as the value of an abstention entry and as the colour place of the abstention mark.
constexpr qint64 kAbstained = VotingResult::kAbstention;

// A voting of `type` whose published result gives option "a" the entries
// `a` and option "b" the entries `b`.
std::shared_ptr<Voting> votingOf(const QString& type, Entries a, Entries b = {}) {
    // Both options are always created, but entries are stored only when there are some. An empty
    // list therefore stands for an option missing from the result, which differs from one listed
    // with counts of 0.
    auto voting = std::make_shared<Voting>();
    voting->type = type;
    // The test of an unpublished result turns this off again after the call.
    voting->resultPublished = true;
    for (const char* id : {"a", "b"}) {
        auto option = std::make_shared<VotingOption>();
        option->id = QString::fromLatin1(id);
        voting->options.push_back(option);
    }
    if (!a.empty()) {
        voting->votingResult.optionResults[QStringLiteral("a")] = std::move(a);
    }
    if (!b.empty()) {
        voting->votingResult.optionResults[QStringLiteral("b")] = std::move(b);
    }
    return voting;
}

TEST(VotingResultFigures, IndicatorPerType) {
    // Each entry is a value and how often it was voted. The mean weighs values by count and leaves
    // abstentions out: {0, 3}, {5, 1}, {10, 1} give 15 / 5 = 3, whatever the two abstentions. The
    // label shows the mean itself, while `value` is rounded and picks the colour: 2.5 is labelled
    // "2,5", becomes 3 and takes place 7 on five steps.
    const struct {
        const char* name;
        const char* type;
        Entries a;
        Entries b;
        Kind kind;
        // Its meaning depends on the kind: the rounded mean for resistance, 1 or 0 for approval,
        // the number of votes for a count.
        qint64 value;
        const char* label;
        // A place from 0 to 10 or the abstention mark for consensus votings; none for the other
        // kinds.
        std::optional<qint64> colourIndex;
        // Depends on the other option too, which is why the choice rows also fill `b`. A tie marks
        // both options.
        bool highest;
    } cases[] = {
        {"mean 2.5 rounds up to 3, which the five-step scale colours 7",
         "consensus-5",
         {{2, 1}, {3, 1}},
         {},
         Kind::resistance,
         3,
         "2,5",
         7,
         false},
        {"mean 3.5 on five steps is red",
         "consensus-5",
         {{3, 1}, {4, 1}, {kAbstained, 5}},
         {},
         Kind::resistance,
         4,
         "3,5",
         10,
         false},
        {"three steps: 1 is the middle of the scale",
         "consensus-3",
         {{0, 1}, {2, 1}},
         {},
         Kind::resistance,
         1,
         "1,0",
         5,
         false},
        {"abstentions do not count in the mean",
         "consensus-10",
         {{0, 3}, {5, 1}, {10, 1}, {kAbstained, 2}},
         {},
         Kind::resistance,
         3,
         "3,0",
         3,
         false},
        {"two decimals at most",
         "consensus-10",
         {{1, 2}, {2, 1}},
         {},
         Kind::resistance,
         1,
         "1,33",
         1,
         false},
        {"an option missing from the result: 0,0 on green",
         "consensus-10",
         {},
         {},
         Kind::resistance,
         0,
         "0,0",
         0,
         false},
        {"nobody voted: 0,0 on green",
         "consensus-3",
         {{0, 0}, {1, 0}, {2, 0}, {kAbstained, 0}},
         {},
         Kind::resistance,
         0,
         "0,0",
         0,
         false},
        {"abstentions only: the grey abstention mark",
         "consensus-5",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {kAbstained, 4}},
         {},
         Kind::resistance,
         kAbstained,
         "/",
         kAbstained,
         false},
        {"more yes than no",
         "yes-no-rating",
         {{1, 26}, {0, 3}, {kAbstained, 1}},
         {},
         Kind::approval,
         1,
         "",
         std::nullopt,
         false},
        {"a tie is not approval",
         "yes-no-rating",
         {{1, 2}, {0, 2}},
         {},
         Kind::approval,
         0,
         "",
         std::nullopt,
         false},
        {"yes/no without yes or no shows nothing",
         "yes-no-rating",
         {{1, 0}, {0, 0}, {kAbstained, 3}},
         {},
         Kind::none,
         0,
         "",
         std::nullopt,
         false},
        {"the most chosen option",
         "single-choice",
         {{1, 17}},
         {{1, 11}},
         Kind::count,
         17,
         "",
         std::nullopt,
         true},
        {"the less chosen option",
         "single-choice",
         {{1, 11}},
         {{1, 17}},
         Kind::count,
         11,
         "",
         std::nullopt,
         false},
        {"options sharing the highest count are both highest",
         "multiple-choice-2",
         {{1, 6}},
         {{1, 6}},
         Kind::count,
         6,
         "",
         std::nullopt,
         true},
        {"an unknown type shows nothing",
         "ranking",
         {{1, 6}},
         {},
         Kind::none,
         0,
         "",
         std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each row, so that no figures of the row before can carry over.
        VotingResultController controller;
        controller.initController(votingOf(QString::fromLatin1(c.type), c.a, c.b));
        // The front option is "a"; the entries of "b" count only as its competition.
        const ResultIndicator shown = controller.indicator(*controller.voting->options.front());
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_EQ(shown.value, c.value);
        EXPECT_EQ(shown.label, QString::fromUtf8(c.label));
        EXPECT_EQ(shown.colourIndex, c.colourIndex);
        EXPECT_EQ(shown.highest, c.highest);
    }
}

// A closed voting whose result is not published yet: no option has won,
// whatever the type.
TEST(VotingResultFigures, WithoutPublishedResultNothingIsShownForAnOption) {
    for (const char* type :
         {"consensus-5", "yes-no-rating", "single-choice", "multiple-choice-2"}) {
        SCOPED_TRACE(type);
        const std::shared_ptr<Voting> voting = votingOf(QString::fromLatin1(type), {});
        // The flag has to decide this, not the lack of entries: a published consensus voting
        // without entries shows "0,0" on green, while here the kind must be none.
        voting->resultPublished = false;
        VotingResultController controller;
        controller.initController(voting);
        EXPECT_FALSE(controller.resultPublished());
        for (const auto& option : voting->options) {
            EXPECT_EQ(controller.indicator(*option).kind, Kind::none);
            EXPECT_FALSE(controller.indicator(*option).highest);
            EXPECT_TRUE(controller.chart(*option).empty());
        }
    }
}

// The columns follow from the type and not from the entries: the one entry given is {1, 2}, yet
// consensus-3 has four columns, abstention last. Choice votings and a scale of unknown size, such
// as consensus-7, have no chart.
TEST(VotingResultFigures, ChartColumnsPerType) {
    const struct {
        const char* type;
        std::vector<qint64> values;
        // The places lie on the scale from 0 to 10, whatever the number of steps. Five steps take
        // 0, 2, 4, 7 and 10, which are not evenly spaced, so they cannot be computed by a plain
        // multiplication.
        std::vector<qint64> colours;
        std::vector<std::string> labels;
    } cases[] = {
        {"consensus-3", {0, 1, 2, kAbstained}, {0, 5, 10, kAbstained}, {"0", "1", "2", "/"}},
        {"consensus-5",
         {0, 1, 2, 3, 4, kAbstained},
         {0, 2, 4, 7, 10, kAbstained},
         {"0", "1", "2", "3", "4", "/"}},
        {"consensus-10",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kAbstained},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kAbstained},
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "/"}},
        {"yes-no-rating", {1, 0, kAbstained}, {1, 0, kAbstained}, {"Ja", "NEIN", "ENTHALTUNG"}},
        {"single-choice", {}, {}, {}},
        {"multiple-choice-all", {}, {}, {}},
        {"consensus-7", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        VotingResultController controller;
        controller.initController(votingOf(QString::fromLatin1(c.type), {{1, 2}}));
        // Collected into three lists and compared whole, so that a missing, extra or misplaced
        // column fails as well as a wrong one.
        std::vector<qint64> values;
        std::vector<qint64> colours;
        std::vector<std::string> labels;
        for (const ChartColumn& column : controller.chart(*controller.voting->options.front())) {
            values.push_back(column.value);
            colours.push_back(column.colourIndex);
            labels.push_back(column.label.toStdString());
        }
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(colours, c.colours);
        EXPECT_EQ(labels, c.labels);
    }
}

// The heights fit count * 70 / (highest count + 0.0001). With 8 abstentions as the highest count,
// 4 votes give about 35 and 2 votes about 17.5. Were abstentions left out of the maximum, the 4
// votes would already reach the full height.
TEST(VotingResultFigures, BarsScaleToTheMostFrequentValueAbstentionsIncluded) {
    VotingResultController controller;
    controller.initController(
        votingOf(QStringLiteral("consensus-3"), {{0, 4}, {1, 2}, {2, 0}, {kAbstained, 8}}));
    const std::vector<ChartColumn> columns = controller.chart(*controller.voting->options[0]);
    // Must be fatal, as the lines below index the columns directly.
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_NEAR(columns[3].barHeight, 70.0, 0.001);  // the abstentions are the most frequent
    // Together with the line above this pins the small addition to the divisor: 8 * 70 / 8.0001 is
    // about 69.9991, near 70 but below it.
    EXPECT_LT(columns[3].barHeight, 70.0);
    EXPECT_NEAR(columns[0].barHeight, 35.0, 0.001);
    EXPECT_NEAR(columns[1].barHeight, 17.5, 0.001);
    EXPECT_EQ(columns[2].barHeight, 0.0);
    EXPECT_EQ(columns[0].count, 4);

    // An option without any result has no bars and no division by zero.
    const std::vector<ChartColumn> empty = controller.chart(*controller.voting->options[1]);
    // The columns are still there for an option without entries; only their counts and bars are
    // zero.
    ASSERT_EQ(empty.size(), 4u);
    for (const ChartColumn& column : empty) {
        EXPECT_EQ(column.count, 0);
        EXPECT_EQ(column.barHeight, 0.0);
    }
    // The addition keeps the divisor above zero: 0 / 0.0001 is 0.
    EXPECT_EQ(VotingResultController::barHeight(0, 0), 0.0);
    // The narrow tolerance fixes the added 0.0001 itself, which the wider ones above leave some
    // room for.
    EXPECT_NEAR(VotingResultController::barHeight(1, 1), 70.0 / 1.0001, 1e-9);
}

// On three and five steps a vote beyond the scale, such as 3 on consensus-3, falls to the
// abstention mark, and so does a missing vote on three steps. On ten steps the vote is its own
// place, so a missing vote stays missing instead of becoming an abstention.
TEST(VotingResultFigures, ConsensusColourIndex) {
    const struct {
        const char* type;
        std::optional<qint64> vote;
        std::optional<qint64> index;
    } mapping[] = {
        {"consensus-3", 1, 5},
        {"consensus-3", 3, kAbstained},
        {"consensus-3", std::nullopt, kAbstained},
        {"consensus-5", 3, 7},
        {"consensus-5", 5, kAbstained},
        {"consensus-10", 7, 7},
        {"consensus-10", kAbstained, kAbstained},
        {"consensus-10", std::nullopt, std::nullopt},
    };
    for (const auto& c : mapping) {
        // 999 only labels a missing vote in the failure message; the call below still gets the
        // empty optional.
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.vote.value_or(999)));
        EXPECT_EQ(VotingResultController::consensusColourIndex(QString::fromLatin1(c.type), c.vote),
                  c.index);
    }
}

}  // namespace
