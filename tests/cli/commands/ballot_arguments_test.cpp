// vote's OPTION=VALUE arguments against rated and choice votings: what each
// reads as, and the usage error of each that does not fit.

#include "cli/commands/ballot_arguments.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The last member lists the votes the voting takes. -100 is the abstention: "abstain" reads as it,
// and error messages name it after the steps 0 to 4.
const BallotVoting kScale{QStringLiteral("consensus-5"),
                          {QStringLiteral("1"), QStringLiteral("2")},
                          {0, 1, 2, 3, 4, -100}};
// Its numbers stand in the order in which the error text names them: 1 as yes, 0 as no, -100 as
// abstain.
const BallotVoting kYesNo{QStringLiteral("yes-no-rating"), {QStringLiteral("1")}, {1, 0, -100}};
// An empty vote list makes this a choice: "x" is the one value offered, and reading it yields an
// option without a vote.
const BallotVoting kSingle{
    QStringLiteral("single-choice"), {QStringLiteral("1"), QStringLiteral("2")}, {}};
const BallotVoting kMultiple{
    QStringLiteral("multiple-choice-2"), {QStringLiteral("1"), QStringLiteral("2")}, {}};

// A row sets either `option` or `error` and leaves the other null. The voting is held by
// reference, so the constants above must be defined before the table.
struct Case {
    const char* why;
    const BallotVoting& voting;
    const char* argument;
    // The option read, or none for an error.
    const char* option;
    // Empty for a chosen option as well as for an error, so `error` alone tells the two apart.
    std::optional<qint64> vote;
    const char* error;
};

// The argument splits at the first equals sign: "1=3=4" is option 1 with the value "3=4". The
// value is trimmed and its case ignored, but the option is matched as typed, so "1 =3" looks for
// "1 ". The option is checked before the value: "9=y" reports the option.
const Case kCases[] = {
    {"a step of the scale", kScale, "1=3", "1", 3, nullptr},
    {"abstain, in any case and spacing", kScale, "2= ABSTAIN ", "2", -100, nullptr},
    {"yes", kYesNo, "1=yes", "1", 1, nullptr},
    {"no in capitals", kYesNo, "1=NO", "1", 0, nullptr},
    {"a chosen option", kSingle, "2=X", "2", std::nullopt, nullptr},
    {"a chosen option of several", kMultiple, "1=x", "1", std::nullopt, nullptr},
    {"beyond the scale", kScale, "1=5", nullptr, std::nullopt,
     "Ungültiger Wert für Option 1: 5 (erlaubt: 0, 1, 2, 3, 4, abstain)"},
    {"yes on a scale", kScale, "1=yes", nullptr, std::nullopt,
     "Ungültiger Wert für Option 1: yes (erlaubt: 0, 1, 2, 3, 4, abstain)"},
    {"yes or no as its number", kYesNo, "1=0", "1", 0, nullptr},
    {"a number yes or no does not offer", kYesNo, "1=2", nullptr, std::nullopt,
     "Ungültiger Wert für Option 1: 2 (erlaubt: yes, no, abstain)"},
    {"a second equals sign", kScale, "1=3=4", nullptr, std::nullopt,
     "Ungültiger Wert für Option 1: 3=4 (erlaubt: 0, 1, 2, 3, 4, abstain)"},
    {"a rating of a choice", kSingle, "2=1", nullptr, std::nullopt,
     "Ungültiger Wert für Option 2: 1 (erlaubt: x)"},
    {"no value", kScale, "1", nullptr, std::nullopt, "Erwartet OPTION=WERT: 1"},
    {"no option", kScale, "=3", nullptr, std::nullopt, "Erwartet OPTION=WERT: =3"},
    {"no such option", kScale, "9=1", nullptr, std::nullopt, "Keine solche Option: 9"},
    {"no such option before a wrong value", kMultiple, "9=y", nullptr, std::nullopt,
     "Keine solche Option: 9"},
    {"the option is not trimmed", kScale, "1 =3", nullptr, std::nullopt, "Keine solche Option: 1 "},
};

TEST(BallotArguments, ReadAgainstTheVoting) {
    for (const Case& each : kCases) {
        SCOPED_TRACE(each.why);
        const Result<BallotArgument> read =
            readBallotArgument(QString::fromUtf8(each.argument), each.voting);
        if (each.error != nullptr) {
            // A fatal assertion ends the whole test, so the rows after a failing one are not run.
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().toStdString(), each.error);
            continue;
        }
        ASSERT_TRUE(read) << read.error().toStdString();
        EXPECT_EQ(read->optionId.toStdString(), each.option);
        EXPECT_EQ(read->vote, each.vote);
    }
}

}  // namespace
