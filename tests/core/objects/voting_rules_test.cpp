/*
 * Checks the rules that come with a voting or an event and what they do to its options. The rule
 * classes are read straight from small YAML texts, to show which malformed values fall back to a
 * default and which make the whole read fail. The voting tests build a Voting through votingWith,
 * which runs the normal reading step, and then set votes on its options directly or through
 * setVoteSingle and setVoteMulti. An option without a vote holds no value, which is different from
 * a vote of 0.
 */
#include "core/objects/comment_rules.h"
#include "core/objects/credential_rules.h"
#include "core/objects/lot_code_rules.h"
#include "core/objects/naming_rules.h"
#include "core/objects/voting.h"
#include "core/objects/voting_type.h"
#include "core/protocol/yaml_converter.h"

#include <gtest/gtest.h>

namespace {

// A text that does not parse is reported, and the test goes on with an empty object.
Value yaml(const char* text) {
    auto map = YamlConverter::_toMap(QString::fromUtf8(text));
    EXPECT_TRUE(map.ok());
    return map.ok() ? std::move(map).value() : Value::object();
}

// Makes a voting with options numbered from 1. The comment rules must be in the map before fromMap
// runs, because the comment objects of the voting and its options are made while reading.
std::shared_ptr<Voting> votingWith(const char* type, int options, const char* rules = nullptr) {
    Value map = Value{{"id", "v"}, {"type", type}, {"options", Value::array()}};
    for (int i = 1; i <= options; ++i) {
        map["options"].push_back(Value{{"id", i}, {"name", "Option"}});
    }
    if (rules != nullptr) {
        map["comment_rules"] = yaml(rules);
    }
    auto voting = Voting::fromMap(map);
    EXPECT_TRUE(voting.ok()) << voting.error().toStdString();
    return voting.ok() ? *voting : std::make_shared<Voting>();
}

// Copies the votes in option order, so that one comparison covers the set votes and the empty ones
// together.
std::vector<std::optional<qint64>> votesOf(const Voting& voting) {
    std::vector<std::optional<qint64>> votes;
    for (const auto& option : voting.options) {
        votes.push_back(option->vote);
    }
    return votes;
}

}  // namespace

TEST(VotingRulesTest, CommentRulesFallBackForValuesThatAreNoIntegers) {
    struct Case {
        const char* map;
        qint64 acceptance;
        qint64 maxLength;
        qint64 mandateType;
        QList<qint64> mandateValues;
    };
    // A missing max_length gives -1, but one that is present and unreadable gives 299. Integers in
    // quotes are accepted, even with spaces around them (' 80 ' reads as 80), while 1.5 and true
    // are not taken as integers.
    const Case cases[] = {
        {"{}", -1, -1, -1, {}},
        {"{acceptance: 3, max_length: 500, mandate_type: 2, mandate_values: [0, 10]}",
         3,
         500,
         2,
         {0, 10}},
        {"{acceptance: '2', max_length: ' 80 ', mandate_type: '1'}", 2, 80, 1, {}},
        {"{acceptance: x, max_length: abc, mandate_type: 1.5}", -1, 299, -1, {}},
        {"{acceptance: true, max_length: [1]}", -1, 299, -1, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.map);
        auto rules = CommentRules::fromMap(yaml(each.map));
        ASSERT_TRUE(rules.ok());
        EXPECT_EQ(rules->acceptance, each.acceptance);
        EXPECT_EQ(rules->maxLength, each.maxLength);
        EXPECT_EQ(rules->mandateType, each.mandateType);
        EXPECT_EQ(rules->mandateValues, each.mandateValues);
    }
    // The list of mandate values is strict where the single numbers are lenient: one quoted entry,
    // or a bare number in place of the list, fails the whole read.
    EXPECT_FALSE(CommentRules::fromMap(yaml("{mandate_values: [1, '2']}")).ok());
    EXPECT_FALSE(CommentRules::fromMap(yaml("{mandate_values: 1}")).ok());
}

TEST(VotingRulesTest, EventRulesCheckTheKindsOfTheirMembers) {
    auto lot = LotCodeRules::fromMap(yaml("{char_list: ABC, crc_length: 0, pattern: '###'}"));
    ASSERT_TRUE(lot.ok());
    EXPECT_EQ(lot->charList, QStringLiteral("ABC"));
    EXPECT_EQ(lot->crcLength, 0);
    EXPECT_FALSE(lot->isNumeric());
    EXPECT_FALSE(LotCodeRules::fromMap(yaml("{group_separator: 1}")).ok());
    EXPECT_FALSE(LotCodeRules::fromMap(yaml("{char_list: [A]}")).ok());

    // Unquoted digits pass as the character list here, although a number is refused for the group
    // separator of the lot code rules above. The length must be a real number, so '1' in quotes
    // fails.
    EXPECT_TRUE(NamingRules::fromMap(yaml("{char_list: 123, group_separator: '-'}")).ok());
    EXPECT_FALSE(NamingRules::fromMap(yaml("{crc_length: '1'}")).ok());
    EXPECT_TRUE(CredentialRules::fromMap(yaml("{prefix: X, counter_width: 4}")).ok());
    EXPECT_FALSE(CredentialRules::fromMap(yaml("{pattern: 5}")).ok());
}

TEST(VotingRulesTest, VotingTypes) {
    // A multiple choice type whose ending is missing or is no number stays multiple choice but has
    // the count -1. The ending "all" stands for 9999. The number after "consensus" is not a choice
    // count, so that type gives -1 too.
    const std::tuple<const char*, bool, qint64, bool> cases[] = {
        {"multiple-choice-3", true, 3, false}, {"multiple-choice-all", true, 9999, false},
        {"multiple-choice", true, -1, false},  {"multiple-choice-x", true, -1, false},
        {"single-choice", false, -1, false},   {"consensus-10", false, -1, true},
        {"yes-no-rating", false, -1, false},
    };
    for (const auto& [type, multiple, count, consensus] : cases) {
        const QString text = QString::fromUtf8(type);
        EXPECT_EQ(VotingType::isMultipleChoice(text), multiple) << type;
        EXPECT_EQ(VotingType::getMultipleChoiceCountFromType(text), count) << type;
        EXPECT_EQ(VotingType::isConsensus(text), consensus) << type;
    }
}

TEST(VotingRulesTest, CommentObjectsFollowTheAcceptance) {
    struct Case {
        const char* rules;
        bool votingComment;
        bool optionComments;
        bool openAndRequired;
    };
    // Acceptance 1 makes a comment for the voting, 2 one for each option, 3 both and 4 none.
    // Mandate type 1 opens the option comments and makes them required from the start; type 2
    // depends on the vote, so they begin closed and optional.
    const Case cases[] = {
        {"{acceptance: 1}", true, false, false},
        {"{acceptance: 2, mandate_type: 1}", false, true, true},
        {"{acceptance: 2, mandate_type: 2}", false, true, false},
        {"{acceptance: 3}", true, true, false},
        {"{acceptance: 4}", false, false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.rules);
        const auto voting = votingWith("single-choice", 2, each.rules);
        EXPECT_EQ(voting->votingComment.has_value(), each.votingComment);
        for (const auto& option : voting->options) {
            ASSERT_EQ(option->comment.has_value(), each.optionComments);
            if (option->comment) {
                EXPECT_EQ(option->comment->isOpen, each.openAndRequired);
                EXPECT_EQ(option->comment->isRequired, each.openAndRequired);
            }
        }
    }
}

TEST(VotingRulesTest, CommentRequiredForMandatedVotes) {
    const auto voting = votingWith("consensus-3", 3,
                                   "{acceptance: 2, mandate_type: 2, "
                                   "mandate_values: [0]}");
    // The third option keeps no vote. It must not be treated as a vote of 0, which is the mandated
    // value here.
    voting->options[0]->vote = 0;
    voting->options[1]->vote = 1;
    const CommentRules& rules = *voting->commentRules;
    EXPECT_TRUE(VotingComment::commentRequiredForOption(rules, *voting->options[0]));
    EXPECT_FALSE(VotingComment::commentRequiredForOption(rules, *voting->options[1]));
    EXPECT_FALSE(VotingComment::commentRequiredForOption(rules, *voting->options[2]));
    // The rules are copied so that the voting keeps its own. With mandate type 1 the vote value no
    // longer decides, so the same vote of 0 gives false.
    CommentRules otherType = rules;
    otherType.mandateType = 1;
    EXPECT_FALSE(VotingComment::commentRequiredForOption(otherType, *voting->options[0]));
}

TEST(VotingRulesTest, SingleChoiceKeepsOneVote) {
    const auto voting = votingWith("single-choice", 3);
    // Choosing an option also clears a vote that was set directly, here an abstention. Cleared
    // options go back to no value, not to 0.
    voting->options[2]->vote = -100;
    voting->setVoteSingle(*voting->options[0]);
    voting->setVoteSingle(*voting->options[1]);
    EXPECT_EQ(votesOf(*voting),
              (std::vector<std::optional<qint64>>{std::nullopt, 1, std::nullopt}));
}

TEST(VotingRulesTest, MultipleChoiceStopsAtItsCount) {
    const auto voting = votingWith("multiple-choice-2", 3);
    auto& options = voting->options;
    EXPECT_TRUE(voting->setVoteMulti(*options[0], true));
    EXPECT_TRUE(voting->setVoteMulti(*options[1], true));
    // Two of two choices are taken, so the third is refused and the votes stay as they were.
    // Taking one back below frees its place.
    EXPECT_FALSE(voting->setVoteMulti(*options[2], true));
    EXPECT_EQ(votesOf(*voting), (std::vector<std::optional<qint64>>{1, 1, std::nullopt}));
    EXPECT_TRUE(voting->setVoteMulti(*options[0], false));
    EXPECT_EQ(votesOf(*voting),
              (std::vector<std::optional<qint64>>{std::nullopt, 1, std::nullopt}));
    EXPECT_TRUE(voting->setVoteMulti(*options[2], true));

    // Without a count in its type a voting accepts no choice; "all" takes every option.
    const auto noCount = votingWith("multiple-choice", 2);
    // The type gives the count -1, so even the first choice is over the limit.
    EXPECT_FALSE(noCount->setVoteMulti(*noCount->options[0], true));
    const auto all = votingWith("multiple-choice-all", 3);
    for (const auto& option : all->options) {
        EXPECT_TRUE(all->setVoteMulti(*option, true));
    }
}
