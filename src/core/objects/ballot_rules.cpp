/*
 * Answers questions about one voting's ballot and changes its votes and comments, working directly
 * on the shared Voting so that other holders see the changes. The voting's type text drives most
 * of it: it decides how many votes are requested and which values are offered, and completeness,
 * the need for details and the acceptance of a vote are derived from these two. The setters check
 * before they write, so a refused comment leaves the ballot as it was. An incomplete ballot is not
 * blocked here; sendQuestion only supplies the text to ask the user.
 */
#include "core/objects/ballot_rules.h"

#include "core/objects/voting_type.h"
#include "core/protocol/s_utils.h"
#include "core/utils/log.h"

#include <algorithm>

namespace {

const QString kTag = QStringLiteral("BallotRules");
const QString kConsensusPrefix = QStringLiteral("consensus-");
const QString kYesNo = QStringLiteral("yes-no-rating");
const QString kSingleChoice = QStringLiteral("single-choice");

}  // namespace

qint64 BallotRules::requestedVotesCount() const {
    if (!voting_) {
        return 0;
    }
    const QString& type = voting_->type;
    const auto optionCount = qint64(voting_->options.size());
    // These types want a vote on each option, so the number of options is the target.
    if (VotingType::isConsensus(type) || type == kYesNo) {
        return optionCount;
    }
    if (type == kSingleChoice) {
        return 1;
    }
    if (VotingType::isMultipleChoice(type)) {
        const qint64 count = VotingType::getMultipleChoiceCountFromType(type);
        // A count above 900 is replaced by the number of options: with 5 options, 901 gives 5
        // while 900 stays 900.
        return count > 900 ? optionCount : count;
    }
    // An unknown type ends here too, and needsDetails takes the 0 as a sign that details must be
    // fetched.
    return 0;
}

std::vector<qint64> BallotRules::offeredValues() const {
    if (!voting_) {
        return {};
    }
    const QString& type = voting_->type;
    std::vector<qint64> values;
    if (type == kYesNo) {
        values = {1, 0};
    } else if (type.startsWith(kConsensusPrefix)) {
        bool ok = false;
        const qint64 steps = type.mid(kConsensusPrefix.size()).toLongLong(&ok);
        // "consensus-N" offers 0 to N - 1, except the ten-step scale, which offers 0 to 10.
        const qint64 highest = steps == 10 ? 10 : steps - 1;
        // "consensus-5" gives 0 to 4 and "consensus-2" just 0 and 1, while "consensus-1" or a
        // suffix that is no number offers nothing, not even the abstention.
        if (!ok || highest < 1) {
            return {};
        }
        for (qint64 value = 0; value <= highest; ++value) {
            values.push_back(value);
        }
    } else {
        return {};
    }
    values.push_back(VotingResult::kAbstention);
    return values;
}

bool BallotRules::ballotComplete() const {
    if (!voting_) {
        return false;
    }
    if (VotingType::isMultipleChoice(voting_->type)) {
        return true;
    }
    // Null options are passed over but still count in the requested number, which is taken from
    // the size of the list.
    const auto given = std::count_if(voting_->options.begin(), voting_->options.end(),
                                     [](const auto& option) { return option && option->vote; });
    return qint64(given) == requestedVotesCount();
}

QStringList BallotRules::missingComments() const {
    QStringList names;
    if (!voting_ || !voting_->commentRules || !voting_->commentRules->acceptsOptionComments()) {
        return names;
    }
    // optionCommentRequired is false for an option without a comment, so it has to be asked before
    // the comment is dereferenced below.
    for (const auto& option : voting_->options) {
        // A closed comment goes out empty, whatever its text.
        if (option && optionCommentRequired(*voting_->commentRules, *option) &&
            (!option->comment->isOpen || option->comment->text.trimmed().isEmpty())) {
            names << option->name;
        }
    }
    return names;
}

QString BallotRules::sendQuestion() const {
    const bool complete = ballotComplete();
    const QStringList missing = missingComments();
    if (complete && missing.isEmpty()) {
        return {};
    }
    QStringList paragraphs;
    if (!complete) {
        paragraphs << QStringLiteral("Der Stimmzettel ist nicht vollständig ausgefüllt.");
    }
    if (!missing.isEmpty()) {
        // The separator closes one quotation and opens the next, so the names A and B read „A“,
        // „B“.
        paragraphs << QStringLiteral("Der erforderliche Kommentar fehlt bei: „") +
                          missing.join(QStringLiteral("“, „")) + QStringLiteral("“.");
    }
    // The shorter question says "ihn" and relies on the paragraph about the incomplete ballot
    // standing before it.
    paragraphs << (complete ? QStringLiteral("Möchtest Du den Stimmzettel dennoch absenden?")
                            : QStringLiteral("Möchtest Du ihn dennoch absenden?"));
    return paragraphs.join(QStringLiteral("\n\n"));
}

bool BallotRules::commentFits(const QString& text) const {
    // A negative maxLength means no limit, as does a voting without comment rules.
    if (!voting_ || !voting_->commentRules || voting_->commentRules->maxLength < 0) {
        return true;
    }
    // The limit itself still fits. QString counts UTF-16 units, so a character outside the basic
    // plane, such as most emoji, counts as two.
    return text.size() <= voting_->commentRules->maxLength;
}

bool BallotRules::optionCommentRequired(const CommentRules& rules, const VotingOption& option) {
    return option.comment &&
           (option.comment->isRequired || VotingComment::commentRequiredForOption(rules, option));
}

bool BallotRules::needsDetails() const {
    return voting_ && (requestedVotesCount() == 0 || voting_->options.empty());
}

bool BallotRules::takeDetails(const Value& body) {
    const Value data = SUtils::mapValue(body, "Voting-Data");
    // When "Voting-Data" is no object, the null value used instead fails the array test below, so
    // both cases end in the same refusal.
    const Value options = data.is_object() ? SUtils::mapValue(data, "options") : Value();
    if (!voting_ || !options.is_array()) {
        Log::w(kTag, QStringLiteral("takeDetails: no options in the answer"));
        return false;
    }
    Log::d(kTag, QStringLiteral("options: ") + QString::number(options.size()));
    std::vector<std::shared_ptr<VotingOption>> filled;
    // An option that cannot be read is logged and left out; the others are still taken over.
    for (const Value& entry : options) {
        auto option = VotingOption::fromMap(entry);
        if (!option) {
            Log::e(kTag, QStringLiteral("takeDetails: ") + option.error());
            continue;
        }
        filled.push_back(std::move(option).value());
    }
    voting_->takeFetchedOptions(std::move(filled));
    return true;
}

// Does not check the value against the scale; vote does that before it calls this.
void BallotRules::setValued(VotingOption& option, qint64 value) {
    option.vote = value;
    // A required comment or one with text keeps its state, so changing the vote does not hide what
    // the user wrote.
    if (!option.comment || option.comment->isRequired || !option.comment->text.isEmpty()) {
        return;
    }
    // Asked only after the vote is stored, since whether a comment is required can depend on the
    // option's new vote.
    option.comment->isOpen =
        voting_ && voting_->commentRules &&
        VotingComment::commentRequiredForOption(*voting_->commentRules, option);
}

void BallotRules::chooseSingle(VotingOption& option) {
    if (voting_) {
        voting_->setVoteSingle(option);
    }
}

// Without a voting this fails as well, and the message then names a maximum of 0.
Status BallotRules::chooseMultiple(VotingOption& option, bool selected) {
    if (voting_ && voting_->setVoteMulti(option, selected)) {
        return success();
    }
    return Status::failure(QStringLiteral("Anzahl der Optionen überschritten. \n\nMaximale "
                                          "Anzahl: ") +
                           QString::number(requestedVotesCount()));
}

// Without a value this chooses an option of a choice voting. A value given for a choice type falls
// through to the offered values, which are empty there, and is refused like one outside the scale.
Status BallotRules::vote(VotingOption& option, std::optional<qint64> value) {
    const QString type = voting_ ? voting_->type : QString();
    if (!value && type == kSingleChoice) {
        chooseSingle(option);
        return success();
    }
    if (!value && VotingType::isMultipleChoice(type)) {
        return chooseMultiple(option, true);
    }
    const std::vector<qint64> offered = offeredValues();
    if (!value || std::find(offered.begin(), offered.end(), *value) == offered.end()) {
        return Status::failure(QStringLiteral("Ungültiger Wert für Option ") + option.id);
    }
    setValued(option, *value);
    return success();
}

Status BallotRules::setOptionComment(VotingOption& option, const QString& text) {
    // The length is checked first, so a text that is too long gets that message even when the
    // voting takes no comments.
    if (Status fits = _fits(text); !fits) {
        return fits;
    }
    if (!voting_ || !voting_->commentRules || !voting_->commentRules->acceptsOptionComments() ||
        !option.comment) {
        return Status::failure(
            QStringLiteral("Diese Abstimmung nimmt keine Kommentare je Option an"));
    }
    // Opening is part of setting the text, because a closed comment goes out empty.
    option.comment->isOpen = true;
    option.comment->text = text;
    return success();
}

Status BallotRules::setVotingComment(const QString& text) {
    if (Status fits = _fits(text); !fits) {
        return fits;
    }
    if (!voting_ || !voting_->commentRules || !voting_->commentRules->acceptsVotingComment() ||
        !voting_->votingComment) {
        return Status::failure(
            QStringLiteral("Diese Abstimmung nimmt keinen Kommentar zur Abstimmung an"));
    }
    // Opened along with the text, as for an option's comment.
    voting_->votingComment->isOpen = true;
    voting_->votingComment->text = text;
    return success();
}

Status BallotRules::_fits(const QString& text) const {
    if (commentFits(text)) {
        return success();
    }
    // commentFits returns false only when the voting and its comment rules exist, so both can be
    // dereferenced here.
    return Status::failure(QStringLiteral("Kommentar zu lang (höchstens %1 Zeichen)")
                               .arg(voting_->commentRules->maxLength));
}
