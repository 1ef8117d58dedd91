/*
 * Builds a voting from a server's map, holds the votes and comments the user enters, and gives the
 * pieces of the ballot. Reading fills the options first and then hangs comment objects on them as
 * the comment rules ask; options fetched later go through the same step. The vote setters change
 * the shared option objects, and the ballot methods read votes and comments back from them without
 * changing anything.
 */
#include "core/objects/voting.h"

#include "core/objects/map_kinds.h"
#include "core/objects/voting_type.h"
#include "core/protocol/s_utils.h"
#include "core/utils/log.h"

#include <algorithm>

namespace {

const QString kTag = QStringLiteral("Voting");

// Material colours of the status symbols.
constexpr quint32 kRed = 0xFFF44336;
constexpr quint32 kGreen = 0xFF4CAF50;
// The top byte is the opacity: 0x8A is 138 of 255, about 54 percent black, and 0x73 below is 115
// of 255, about 45 percent.
constexpr quint32 kBlack54 = 0x8A000000;
constexpr quint32 kBlack45 = 0x73000000;

// Comment acceptance 2 (a comment per option) and 3 (per option and on the voting).
bool optionsTakeComments(const std::optional<CommentRules>& rules) {
    return rules && (rules->acceptance == 2 || rules->acceptance == 3);
}

}  // namespace

// Whatever can fail the whole read is checked before the voting is built, except the comment
// rules, which come last. The caller gets either a complete voting or an error, never a
// half-filled one.
Result<std::shared_ptr<Voting>> Voting::fromMap(const Value& map) {
    using R = Result<std::shared_ptr<Voting>>;
    if (!map.is_object()) {
        return R::failure(QStringLiteral("the voting is not a map"));
    }
    auto id = SUtils::mapValueText(map, "id");
    if (!id) {
        return R::failure(id.error());
    }
    // These members are checked for their kind only; their values are not stored in the voting.
    if (auto checked = checkMapKinds(map, {{"name", MapKind::Text},
                                           {"created_by", MapKind::Text},
                                           {"modified_by", MapKind::Text},
                                           {"period_start", MapKind::Time},
                                           {"period_end", MapKind::Time},
                                           {"created_on", MapKind::Time},
                                           {"modified_on", MapKind::Time}});
        !checked) {
        return R::failure(checked.error());
    }
    auto clientData = ClientData::fromYaml(SUtils::mapValue(map, "client_data"));
    if (!clientData) {
        return R::failure(clientData.error());
    }
    const Value* resultMap = memberOf(map, "voting_result");
    // Without result data an empty map is read, so votingResult is filled the same way in both
    // cases and resultPublished tells them apart.
    auto votingResult = VotingResult::fromMap(resultMap ? *resultMap : Value::object());
    if (!votingResult) {
        return R::failure(votingResult.error());
    }

    auto voting = std::make_shared<Voting>();
    voting->id = *id;
    const QString notAvailable = QStringLiteral("n.a");
    voting->title = SUtils::mapValueTextForm(map, "title", notAvailable);
    voting->status = SUtils::mapValueTextForm(map, "status", notAvailable);
    voting->type = SUtils::mapValueTextForm(map, "type", notAvailable);
    voting->clientData = std::move(clientData).value();
    voting->votingResult = std::move(votingResult).value();
    // An explicit null counts as not published, just like a missing member.
    voting->resultPublished = resultMap != nullptr && !resultMap->is_null();

    const Value* options = memberOf(map, "options");
    // Missing options, or options that are not a list, leave the voting without any and do not
    // fail it; takeFetchedOptions can supply them later.
    if (options != nullptr && options->is_array()) {
        for (std::size_t i = 0; i < options->size(); ++i) {
            auto option = VotingOption::fromMap((*options)[i]);
            if (!option) {
                // One broken option must not hide the voting; the log names it.
                Log::e(
                    kTag,
                    QStringLiteral("Voting fromMap -> create votingOptions -> error: ") +
                        option.error() +
                        QStringLiteral(": Stack: options[%1] of voting %2").arg(i).arg(voting->id));
                // Skipping shifts the later options forward, so an index in the log refers to the
                // server's list and not to the options vector.
                continue;
            }
            voting->options.push_back(std::move(option).value());
        }
    }

    // This has to follow the options loop: _initComments puts comment objects on the options that
    // exist at that moment.
    if (const Value* rules = memberOf(map, "comment_rules")) {
        auto commentRules = CommentRules::fromMap(*rules);
        if (!commentRules) {
            return R::failure(commentRules.error());
        }
        voting->commentRules = std::move(commentRules).value();
        voting->_initComments();
    }
    return voting;
}

StatusIcon Voting::statusIcon() const {
    if (status == QStringLiteral("open")) {
        return {QStringLiteral("stop_circle_outlined"), kRed};
    }
    if (status == QStringLiteral("closed")) {
        return {QStringLiteral("check_circle_outlined"), kGreen};
    }
    if (status == QStringLiteral("finished")) {
        return {QStringLiteral("bar_chart_outlined"), kBlack54};
    }
    if (status == QStringLiteral("idle")) {
        return {QStringLiteral("play_circle_filled"), kBlack45};
    }
    // Any other status ends here, including the "n.a" a new Voting starts with.
    return {QStringLiteral("device_unknown"), kBlack45};
}

void Voting::_initComments() {
    // Without rules the value is -1, which matches no acceptance below. Acceptance 1 gives a
    // comment on the voting alone, 2 on the options alone, and 3 on both.
    const qint64 acceptance = commentRules ? commentRules->acceptance : -1;
    if (acceptance == 1 || acceptance == 3) {
        _addVotingCommentToEvent();
    }
    if (optionsTakeComments(commentRules)) {
        _addVotingCommentToOptions();
    }
}

void Voting::_addVotingCommentToEvent() {
    votingComment = VotingComment{};
}

void Voting::_addVotingCommentToOptions() {
    // Under mandate type 1 each comment field starts open and required. Otherwise it starts closed
    // and optional, and commentRequiredForOption can judge by the vote.
    const bool everyRequired = commentRules && commentRules->mandateType == 1;
    for (const auto& option : options) {
        // A fresh object replaces any earlier comment, so text already entered on the option is
        // lost when this runs again.
        option->comment = VotingComment{};
        option->comment->isOpen = everyRequired;
        option->comment->isRequired = everyRequired;
    }
}

// Votes and comments entered on the former options do not carry over. The comment on the voting
// itself stays as it is, which is why only the option part of _initComments is repeated.
void Voting::takeFetchedOptions(std::vector<std::shared_ptr<VotingOption>> fetched) {
    options = std::move(fetched);
    if (optionsTakeComments(commentRules)) {
        _addVotingCommentToOptions();
    }
}

void Voting::setVoteSingle(VotingOption& option) {
    // Clearing comes first because `option` is normally one of these options; the other way round
    // its new vote would be wiped.
    for (const auto& each : options) {
        each->vote.reset();
    }
    option.vote = 1;
}

bool Voting::setVoteMulti(VotingOption& option, bool selected) {
    // Taking a choice back works regardless of the limit.
    if (!selected) {
        option.vote.reset();
        return true;
    }
    const auto chosen = std::count_if(options.begin(), options.end(),
                                      [](const auto& each) { return each->vote == 1; });
    Log::d(kTag, QStringLiteral("setVoteMulti; selected: true; votes: %1;").arg(chosen));
    // With a limit of 2 and one option chosen, 1 >= 2 is false and the vote is set; with two
    // chosen, 2 >= 2 refuses the next one.
    if (chosen >= VotingType::getMultipleChoiceCountFromType(type)) {
        return false;
    }
    option.vote = 1;
    return true;
}

Value Voting::votingOptionToMap(const VotingOption& option) const {
    Value entry = Value::object();
    entry["id"] = toValue(option.id);
    // An option without a vote is sent with a null vote, not left out.
    entry["vote"] = option.vote ? Value(*option.vote) : Value();
    if (commentRules && commentRules->acceptsOptionComments()) {
        // Options read without comment objects still send their (empty) comment.
        const bool open = option.comment && option.comment->isOpen;
        // Only an open comment is sent: " fine " goes out as "fine", while text left in a closed
        // field goes out as an empty text.
        entry["comment"] = toValue(open ? option.comment->text.trimmed() : QString());
    }
    return entry;
}

std::optional<QString> Voting::ballotVotingComment() const {
    if (!commentRules || !commentRules->acceptsVotingComment() || !votingComment ||
        !votingComment->isOpen) {
        return std::nullopt;
    }
    // An open comment with nothing in it yields an empty text, which differs from the nullopt
    // above that means no comment at all.
    return votingComment->text.trimmed();
}
