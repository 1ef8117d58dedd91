#pragma once
// The rules of one voting's ballot: how many votes make it complete, which
// values a vote may take, which comments fit and which are still missing,
// and putting votes and comments on it. The ballot screen and the command
// line fill a ballot through it alike.

#include "core/objects/voting.h"
#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class BallotRules {
public:
    // A null voting has no ballot: nothing is requested, nothing complete.
    explicit BallotRules(std::shared_ptr<Voting> voting) : voting_(std::move(voting)) {}

    [[nodiscard]] const std::shared_ptr<Voting>& voting() const { return voting_; }

    // How many votes a complete ballot has (0 for a type without options).
    [[nodiscard]] qint64 requestedVotesCount() const;
    // The values a value vote of this voting's type may take (the abstention
    // included); empty for the choice types.
    [[nodiscard]] std::vector<qint64> offeredValues() const;
    // Complete when the given votes make up `requestedVotesCount`; multiple
    // choice is always complete.
    [[nodiscard]] bool ballotComplete() const;
    // The names of the options whose required comment is still empty.
    [[nodiscard]] QStringList missingComments() const;
    // Why the ballot should not go out as it is (incomplete, required
    // comments missing), ending in the question whether to send it anyway;
    // empty when there is nothing to ask.
    [[nodiscard]] QString sendQuestion() const;
    // Whether the text fits the comment field's limit.
    [[nodiscard]] bool commentFits(const QString& text) const;
    // Whether the option's comment is required, always or for its vote.
    [[nodiscard]] static bool optionCommentRequired(const CommentRules& rules,
                                                    const VotingOption& option);

    // A voting listed without options gets them from its details, whatever
    // its type: a server may leave the options of every voting to them.
    [[nodiscard]] bool needsDetails() const;
    // Replaces the options by those of a details answer's "Voting-Data";
    // false, changing nothing, when the answer lists none.
    bool takeDetails(const Value& body);

    // Gives the option a value of the scale. An empty optional comment is
    // closed, and opened again when the new vote requires it.
    void setValued(VotingOption& option, qint64 value);
    // Makes the option the only chosen one.
    void chooseSingle(VotingOption& option);
    // Chooses or un-chooses the option; refused, changing nothing, beyond the
    // count the type allows.
    [[nodiscard]] Status chooseMultiple(VotingOption& option, bool selected);
    // A vote as given: a value the type offers, or none to choose the option
    // of a choice voting.
    [[nodiscard]] Status vote(VotingOption& option, std::optional<qint64> value);
    // Opens the comment with the text, when it fits and the voting takes it.
    [[nodiscard]] Status setOptionComment(VotingOption& option, const QString& text);
    [[nodiscard]] Status setVotingComment(const QString& text);

private:
    [[nodiscard]] Status _fits(const QString& text) const;

    std::shared_ptr<Voting> voting_;
};
