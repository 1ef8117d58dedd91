#pragma once
// One voting of an event: its options, rules, comments, the votes entered
// and, once finished, its result.

#include "core/objects/client_data.h"
#include "core/objects/comment_rules.h"
#include "core/objects/status_icon.h"
#include "core/objects/voting_comment.h"
#include "core/objects/voting_option.h"
#include "core/objects/voting_result.h"
#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Voting {
public:
    QString id;
    QString title = QStringLiteral("n.a");
    QString status = QStringLiteral("n.a");
    QString type = QStringLiteral("n.a");
    ClientData clientData;
    std::vector<std::shared_ptr<VotingOption>> options;
    VotingResult votingResult;
    // The voting came with result data; until then votingResult holds only zeros.
    bool resultPublished = false;
    std::optional<CommentRules> commentRules;
    std::optional<VotingComment> votingComment;

    // Options that cannot be read are logged and skipped; any other value of
    // the wrong kind fails the read.
    [[nodiscard]] static Result<std::shared_ptr<Voting>> fromMap(const Value& map);

    [[nodiscard]] StatusIcon statusIcon() const;

    // Options that a list left out and that were fetched later take the place
    // of the voting's own and get the comments its rules ask for, as if they
    // had come with the voting: a server may leave them out of every list.
    void takeFetchedOptions(std::vector<std::shared_ptr<VotingOption>> fetched);

    // Makes `option` the only chosen one.
    void setVoteSingle(VotingOption& option);
    // Chooses or un-chooses `option`; false, changing nothing, when the type
    // allows no further choice.
    [[nodiscard]] bool setVoteMulti(VotingOption& option, bool selected);

    // The ballot entry of one option.
    [[nodiscard]] Value votingOptionToMap(const VotingOption& option) const;
    // The comment on the whole voting that goes into the ballot, if any.
    [[nodiscard]] std::optional<QString> ballotVotingComment() const;

private:
    void _initComments();
    void _addVotingCommentToEvent();
    void _addVotingCommentToOptions();
};
