// The names a screen reader says for votes, on the scale of each voting type.
#include "ui/voting/vote_value_names.h"

#include "core/objects/voting_result.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr qint64 kAbstention = VotingResult::kAbstention;

// The number after "von" is the highest vote of the type, not its count of steps: "consensus-3"
// ends at 2 and "consensus-5" at 4, while "consensus-10" does end at 10. Abstention and no vote
// are named without a scale.
TEST(VoteValueNames, EachVoteOnTheScaleOfItsType) {
    const struct {
        const char* type;
        std::optional<qint64> vote;
        const char* name;
    } cases[] = {
        {"yes-no-rating", 1, "Ja"},
        {"yes-no-rating", 0, "Nein"},
        {"yes-no-rating", kAbstention, "Enthaltung"},
        {"yes-no-rating", std::nullopt, "Noch keine Wahl"},
        {"consensus-3", 2, "Widerstand 2 von 2"},
        {"consensus-5", 0, "Widerstand 0 von 4"},
        {"consensus-10", 3, "Widerstand 3 von 10"},
        {"consensus-10", kAbstention, "Enthaltung"},
        {"consensus-10", std::nullopt, "Noch keine Wahl"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VoteValueNames::name(QString::fromLatin1(c.type), c.vote).toStdString(), c.name)
            << c.type;
    }
    // The value arrives as finished text, so an average such as "1,85" keeps its decimal comma and
    // only gains the end of the scale.
    EXPECT_EQ(VoteValueNames::resistance(QStringLiteral("consensus-5"), QStringLiteral("1,85"))
                  .toStdString(),
              "Widerstand 1,85 von 4");
}

// The vote's name comes first, then the count. Only 1 takes the singular; 0 is spoken with the
// plural, as the last case shows.
TEST(VoteValueNames, ABarCountsOneStimmeOrSeveralStimmen) {
    EXPECT_EQ(VoteValueNames::count(QStringLiteral("yes-no-rating"), 1, 26).toStdString(),
              "Ja: 26 Stimmen");
    EXPECT_EQ(VoteValueNames::count(QStringLiteral("yes-no-rating"), kAbstention, 1).toStdString(),
              "Enthaltung: 1 Stimme");
    EXPECT_EQ(VoteValueNames::count(QStringLiteral("consensus-3"), 0, 0).toStdString(),
              "Widerstand 0 von 2: 0 Stimmen");
}

}  // namespace
