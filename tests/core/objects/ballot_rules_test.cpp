// The rules of a ballot, per voting type: the votes it asks for, the values
// it offers, votes given and refused, completeness, comments at and over
// their limit, and a voting listed without options that its details complete.
#include "core/objects/ballot_rules.h"

#include "core/objects/voting.h"
#include "core/protocol/yaml_converter.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Votes = std::vector<std::optional<qint64>>;
// Kept as a plain integer so that abstention can stand in the same lists as ordinary values;
// offeredValues() is expected to name it last.
constexpr qint64 kAbstain = VotingResult::kAbstention;
// Passed to vote(), an empty value picks the option instead of rating it. In the expected votes of
// a case the same empty value means that the option holds no vote.
const std::optional<qint64> kChoose = std::nullopt;

// Ids and names count from 1 while the tests index from 0, so options[0] is the "Option 1" of the
// refusal texts. A count of 0 gives an empty array.
Value optionList(int count) {
    Value options = Value::array();
    for (int i = 1; i <= count; ++i) {
        options.push_back(Value{{"id", i}, {"name", "Option " + std::to_string(i)}});
    }
    return options;
}

// A voting as a list hands it over; `options` < 0 leaves them out.
std::shared_ptr<Voting> votingWith(const char* type, int options, const char* rules = nullptr) {
    Value map = Value{{"id", "v"}, {"title", "Abstimmung"}, {"status", "open"}, {"type", type}};
    // An empty list and a missing key are different inputs: 0 still writes `options`, and only a
    // negative count leaves the key out.
    if (options >= 0) {
        map["options"] = optionList(options);
    }
    // The comment rules are written as YAML and read by the program's own converter, which spares
    // each test from building the nested map by hand.
    if (rules != nullptr) {
        auto read = YamlConverter::_toMap(QString::fromUtf8(rules));
        EXPECT_TRUE(read.ok());
        // After a failed read the value must not be taken out of the result; an empty object lets
        // the helper go on while the EXPECT above reports the failure.
        map["comment_rules"] = read.ok() ? std::move(read).value() : Value::object();
    }
    auto voting = Voting::fromMap(map);
    EXPECT_TRUE(voting.ok()) << voting.error().toStdString();
    // An ASSERT cannot be used in a function that returns a value, so a failed conversion is
    // reported by the EXPECT and an empty voting is returned. Callers may therefore dereference
    // the pointer without a check.
    return voting.ok() ? *voting : std::make_shared<Voting>();
}

}  // namespace

// Consensus asks for one vote per option, so 3 options give 3. Single choice asks for 1 whatever
// the number of options, multiple-choice-2 takes its 2 from the name, and multiple-choice-all
// follows the 5 options.
TEST(BallotRules, EachTypeAsksForItsVotesAndOffersItsValues) {
    struct Case {
        const char* type;
        int options;
        // Two values are special: -1 for multiple choice without a number in its type, and 0 for a
        // ranking, which asks for no votes.
        qint64 requested;
        // Compared as a whole, so the order counts: yes-no-rating offers 1 before 0. The range is
        // not simply the number in the type: consensus-3 ends at 2 and consensus-5 at 4, but
        // consensus-10 reaches 10. Choice types and the ranking offer nothing.
        std::vector<qint64> offered;
    };
    const Case cases[] = {
        {"yes-no-rating", 1, 1, {1, 0, kAbstain}},
        {"consensus-3", 3, 3, {0, 1, 2, kAbstain}},
        {"consensus-5", 3, 3, {0, 1, 2, 3, 4, kAbstain}},
        {"consensus-10", 3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kAbstain}},
        {"single-choice", 3, 1, {}},
        {"multiple-choice-2", 4, 2, {}},
        {"multiple-choice-all", 5, 5, {}},
        {"multiple-choice", 2, -1, {}},
        {"ranking", 3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const BallotRules rules(votingWith(c.type, c.options));
        EXPECT_EQ(rules.requestedVotesCount(), c.requested);
        EXPECT_EQ(rules.offeredValues(), c.offered);
        // A type that asks for no votes may still get options from its details.
        EXPECT_EQ(rules.needsDetails(), c.requested == 0);
    }
    // Rules without a voting must still answer. They count 0 votes like the ranking above, yet do
    // not ask for details, as there is no voting to complete.
    const BallotRules none(nullptr);
    EXPECT_EQ(none.requestedVotesCount(), 0);
    EXPECT_FALSE(none.ballotComplete());
    EXPECT_FALSE(none.needsDetails());
}

// Each case plays its steps in order on one ballot and then compares all votes, so a refused step
// must leave the earlier ones untouched. In multiple-choice-2, options 1 and 4 are chosen, the
// third choice exceeds the limit of 2, and the votes end as 1, none, none, 1.
TEST(BallotRules, VotesAreTakenOrRefusedAndMakeTheBallotComplete) {
    struct Step {
        int option;
        std::optional<qint64> value;  // none chooses the option
        // A successful Status must give an empty error text too, which lets taken and refused
        // steps share one comparison.
        const char* refusal;          // empty when taken
    };
    struct Case {
        const char* type;
        int options;
        std::vector<Step> steps;
        // The state after the last step; a chosen option is recorded as 1, the same value that a
        // "yes" has.
        Votes votes;
        // Consensus needs a vote on every option: with all three rated the consensus-5 ballot is
        // complete, with the second left empty the consensus-10 ballot is not.
        bool complete;
    };
    const Case cases[] = {
        {"yes-no-rating",
         1,
         {{0, 2, "Ungültiger Wert für Option 1"},
          {0, kChoose, "Ungültiger Wert für Option 1"},
          {0, 1, ""}},
         {1},
         true},
        {"consensus-3",
         3,
         {{0, 2, ""}, {1, 3, "Ungültiger Wert für Option 2"}, {1, kAbstain, ""}},
         {2, kAbstain, std::nullopt},
         false},
        {"consensus-5",
         3,
         {{0, 4, ""}, {1, 5, "Ungültiger Wert für Option 2"}, {1, 0, ""}, {2, 3, ""}},
         {4, 0, 3},
         true},
        {"consensus-10",
         3,
         {{0, 10, ""}, {1, 11, "Ungültiger Wert für Option 2"}, {2, 7, ""}},
         {10, std::nullopt, 7},
         false},
        {"single-choice",
         3,
         {{0, kChoose, ""}, {2, kChoose, ""}, {1, 1, "Ungültiger Wert für Option 2"}},
         {std::nullopt, std::nullopt, 1},
         true},
        {"multiple-choice-2",
         4,
         {{0, kChoose, ""},
          {3, kChoose, ""},
          {1, kChoose, "Anzahl der Optionen überschritten. \n\nMaximale Anzahl: 2"}},
         {1, std::nullopt, std::nullopt, 1},
         true},
        // Multiple choice is complete with nothing chosen.
        {"multiple-choice-all", 3, {}, {std::nullopt, std::nullopt, std::nullopt}, true},
        {"multiple-choice",
         2,
         {{0, kChoose, "Anzahl der Optionen überschritten. \n\nMaximale Anzahl: -1"}},
         {std::nullopt, std::nullopt},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The rules write into the options of this shared voting, so it is kept here to read the
        // votes back.
        const auto voting = votingWith(c.type, c.options);
        BallotRules rules(voting);
        // In single-choice the second step moves the choice: taking option 3 clears option 1, and
        // the refused value for option 2 changes nothing.
        for (const Step& step : c.steps) {
            const Status given = rules.vote(*voting->options.at(step.option), step.value);
            EXPECT_EQ(given.error(), QString::fromUtf8(step.refusal)) << "option " << step.option;
        }
        // Fatal, because the loop below indexes the options by the length of the expected votes.
        ASSERT_EQ(voting->options.size(), c.votes.size());
        for (std::size_t i = 0; i < c.votes.size(); ++i) {
            EXPECT_EQ(voting->options[i]->vote, c.votes[i]) << "option " << i;
        }
        EXPECT_EQ(rules.ballotComplete(), c.complete);
        // Here only missing votes can raise the question before sending, since these votings are
        // built without comment rules that could demand a justification.
        EXPECT_EQ(rules.sendQuestion().isEmpty(), c.complete);
    }
}

// Acceptance 1 takes a comment on the voting only, 2 on the options only, and 3 on both. A limit
// of 10 still takes 10 characters and refuses 11, in both places with the same text.
TEST(BallotRules, CommentsFitTheirLimitAndGoWhereTheRulesTakeThem) {
    struct Case {
        const char* rules;
        int length;
        const char* votingRefusal;
        const char* optionRefusal;
    };
    const Case cases[] = {
        {"{acceptance: 3, max_length: 10}", 10, "", ""},
        {"{acceptance: 3, max_length: 10}", 11, "Kommentar zu lang (höchstens 10 Zeichen)",
         "Kommentar zu lang (höchstens 10 Zeichen)"},
        {"{acceptance: 1}", 300, "", "Diese Abstimmung nimmt keine Kommentare je Option an"},
        {"{acceptance: 2, max_length: 0}", 0,
         "Diese Abstimmung nimmt keinen Kommentar zur Abstimmung an", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        const auto voting = votingWith("consensus-3", 2, c.rules);
        BallotRules rules(voting);
        const QString text(c.length, u'x');
        // Without max_length the limit reads back as negative, which means none; that is how the
        // 300 characters of the third case fit. The last case has a limit of 0, which its empty
        // text meets.
        EXPECT_EQ(rules.commentFits(text), c.length <= 10 || voting->commentRules->maxLength < 0);
        EXPECT_EQ(rules.setVotingComment(text).error(), QString::fromUtf8(c.votingRefusal));
        EXPECT_EQ(rules.setOptionComment(*voting->options[0], text).error(),
                  QString::fromUtf8(c.optionRefusal));
        // Looked at only where the option took the comment. The empty text of the last case counts
        // as taken as well and opens the comment.
        if (*c.optionRefusal == '\0') {
            EXPECT_TRUE(voting->options[0]->comment->isOpen);
            EXPECT_EQ(voting->options[0]->comment->text, text);
        }
    }
    // Without comment rules any text fits, and none is taken.
    const auto bare = votingWith("yes-no-rating", 1);
    BallotRules rules(bare);
    EXPECT_TRUE(rules.commentFits(QString(5000, u'x')));
    EXPECT_FALSE(rules.setVotingComment(QStringLiteral("x")));
}

TEST(BallotRules, AVoteThatRequiresAJustificationOpensItsComment) {
    const auto voting =
        votingWith("consensus-3", 2, "{acceptance: 2, mandate_type: 2, mandate_values: [2]}");
    // Under these rules a vote of 2 needs a justification, while 0 and 1 do not.
    BallotRules rules(voting);
    VotingOption& first = *voting->options[0];
    rules.setValued(first, 2);
    EXPECT_TRUE(first.comment->isOpen);
    // The second option gets a vote so that the ballot is complete and the question below can only
    // be about the comment. Its value 0 demands none, which keeps "Option 2" out of the list.
    rules.setValued(*voting->options[1], 0);
    EXPECT_EQ(rules.missingComments(), QStringList{QStringLiteral("Option 1")});
    EXPECT_EQ(rules.sendQuestion(),
              QStringLiteral("Der erforderliche Kommentar fehlt bei: „Option 1“.\n\n"
                             "Möchtest Du den Stimmzettel dennoch absenden?"));
    // Another vote closes the empty comment again; a written one stays open.
    rules.setValued(first, 1);
    EXPECT_FALSE(first.comment->isOpen);
    EXPECT_TRUE(rules.missingComments().isEmpty());
    rules.setValued(first, 2);
    // From here the comment has text, so the next change of vote must keep it open although 0 does
    // not require it.
    ASSERT_TRUE(rules.setOptionComment(first, QStringLiteral("Zu teuer")));
    rules.setValued(first, 0);
    EXPECT_TRUE(first.comment->isOpen);
    EXPECT_TRUE(rules.sendQuestion().isEmpty());
}

// The rules are built while the voting has no options, and the same object must offer and take
// votes once takeDetails() has filled them in.
TEST(BallotRules, AVotingListedWithoutOptionsTakesThemFromItsDetails) {
    for (const char* type : {"yes-no-rating", "consensus-5", "multiple-choice-2"}) {
        SCOPED_TRACE(type);
        const auto voting = votingWith(type, -1, "{acceptance: 2}");
        BallotRules rules(voting);
        EXPECT_TRUE(rules.needsDetails());
        // Details that name the voting but bring no options are refused and leave the voting as it
        // was, so it can still be completed later.
        EXPECT_FALSE(rules.takeDetails(Value{{"Voting-Data", Value{{"id", "v"}}}}));
        EXPECT_TRUE(voting->options.empty());

        const Value details{{"Voting-Data", Value{{"id", "v"}, {"options", optionList(3)}}}};
        ASSERT_TRUE(rules.takeDetails(details));
        EXPECT_FALSE(rules.needsDetails());
        ASSERT_EQ(voting->options.size(), 3u);
        // They take comments as if they had come with the voting.
        EXPECT_TRUE(voting->options[2]->comment.has_value());
        // Types that offer values get a 1, the choice type gets the empty value. Both end up
        // recorded as 1, so one check serves all three.
        const std::optional<qint64> value =
            rules.offeredValues().empty() ? kChoose : std::optional<qint64>(1);
        EXPECT_TRUE(rules.vote(*voting->options[2], value));
        EXPECT_EQ(voting->options[2]->vote, 1);
    }
}
