/*
 * Holds the state of one ballot while the user fills it in, and sends it. initController has to
 * come first, since the choice setters use the voting directly. The setters write into the options
 * of the shared voting and then emit changed, which tells listeners to read the state again.
 * Sending checks completeness, asks the user if votes are missing, posts the ballot and records
 * the vote on the account once the server has accepted it.
 */
#include "ui/voting/voting_controller.h"

#include "controller/interaction.h"
#include "controller/main_controller.h"
#include "objects/voting_type.h"
#include "objects/wallet.h"
#include "protocol/http_controller.h"
#include "protocol/message_type/ballot.h"
#include "utils/log.h"

#include <QPointer>

namespace {

const QString kConsensusPrefix = QStringLiteral("consensus-");

}  // namespace

VotingController::VotingController(QObject* parent) : QObject(parent) {}

void VotingController::initController(std::shared_ptr<ApiServer> apiServer,
                                      std::shared_ptr<Account> eventAccount,
                                      std::shared_ptr<Voting> shown,
                                      std::shared_ptr<VotingEvent> votingEvent) {
    server = std::move(apiServer);
    account = std::move(eventAccount);
    voting = std::move(shown);
    event = std::move(votingEvent);
    ballotChanged = false;
    MainController* main = MainController::to();
    // The id is decrypted only while the account has none and the wallet holds its password bytes;
    // if one of these is missing, the account is left as it is.
    if (account && !account->userId && server && main != nullptr && main->wallet &&
        main->wallet->pwdBytes) {
        server->decryptAccountsUserId(*main->wallet->pwdBytes);
    }
}

qint64 VotingController::requestedVotesCount() const {
    if (!voting) {
        return 0;
    }
    const QString& type = voting->type;
    const auto optionCount = qint64(voting->options.size());
    // Rating types want one vote for each option: a consensus voting with 4 options needs 4 votes.
    if (VotingType::isConsensus(type) || type == QStringLiteral("yes-no-rating")) {
        return optionCount;
    }
    if (type == QStringLiteral("single-choice")) {
        return 1;
    }
    if (VotingType::isMultipleChoice(type)) {
        const qint64 count = VotingType::getMultipleChoiceCountFromType(type);
        // A count above 900 is replaced by the number of options: with 5 options, 999 gives 5,
        // while 3 stays 3.
        return count > 900 ? optionCount : count;
    }
    return 0;
}

bool VotingController::isVoted(const VotingOption& option) const {
    const bool voted = option.vote.has_value();
    Log::d(tag, QStringLiteral("isVoted; id:") + option.id + QStringLiteral("; return -> ") +
                    (voted ? QStringLiteral("true") : QStringLiteral("false")));
    return voted;
}

std::vector<qint64> VotingController::offeredValues() const {
    if (!voting) {
        return {};
    }
    const QString& type = voting->type;
    std::vector<qint64> values;
    if (type == QStringLiteral("yes-no-rating")) {
        // The order is part of the result: yes comes before no, and the abstention is appended
        // last for both kinds of scale.
        values = {1, 0};
    } else if (type.startsWith(kConsensusPrefix)) {
        bool ok = false;
        const qint64 steps = type.mid(kConsensusPrefix.size()).toLongLong(&ok);
        // "consensus-N" offers 0 to N - 1, except the ten-step scale, which offers 0 to 10.
        const qint64 highest = steps == 10 ? 10 : steps - 1;
        // An unreadable number or a scale with fewer than two values yields an empty list, without
        // even the abstention. "consensus-1" has 0 as its highest value and ends here, while
        // "consensus-5" goes on to give 0 to 4.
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

bool VotingController::ballotComplete() const {
    if (!voting) {
        return false;
    }
    if (VotingType::isMultipleChoice(voting->type)) {
        return true;
    }
    qint64 given = 0;
    for (const auto& option : voting->options) {
        // Tests whether a vote exists, not its number, so a 0 ("Nein" or no resistance) and an
        // abstention both count as given. Null entries are skipped here but still count towards
        // the number of options.
        if (option && option->vote) {
            ++given;
        }
    }
    return given == requestedVotesCount();
}

bool VotingController::commentFits(const QString& text) const {
    if (!voting || !voting->commentRules || voting->commentRules->maxLength < 0) {
        return true;
    }
    // A negative limit was let through above as unlimited. The size counts UTF-16 units, so an
    // emoji outside the basic plane takes two of the allowed characters.
    return text.size() <= voting->commentRules->maxLength;
}

void VotingController::setVotingValued(VotingOption& option, qint64 value) {
    // The vote is stored before the comment box is updated, because whether a comment is required
    // is judged from the option itself.
    option.vote = value;
    _updateCommentBox(option);
    ballotChanged = true;
    Log::d(tag, QStringLiteral("setVotingValued; id:") + option.id + QStringLiteral("; vote:") +
                    QString::number(value));
    Q_EMIT changed();
}

void VotingController::setVotingSingleChoice(VotingOption& option) {
    voting->setVoteSingle(option);
    ballotChanged = true;
    singleChoiceId = option.id;
    Q_EMIT changed();
}

bool VotingController::setVotingMultiple(VotingOption& option, bool selected) {
    Log::d(tag, QStringLiteral("setVotingMultiple; id:") + option.id);
    ballotChanged = true;
    const bool taken = voting->setVoteMulti(option, selected);
    Q_EMIT changed();
    return taken;
}

bool VotingController::setOptionComment(VotingOption& option, const QString& text) {
    if (!voting || !voting->commentRules || !voting->commentRules->acceptsOptionComments() ||
        !option.comment) {
        return false;
    }
    // The text is stored whatever its length; commentFits answers that question separately.
    option.comment->isOpen = true;
    option.comment->text = text;
    Q_EMIT changed();
    return true;
}

bool VotingController::setVotingComment(const QString& text) {
    if (!voting || !voting->commentRules || !voting->commentRules->acceptsVotingComment() ||
        !voting->votingComment) {
        return false;
    }
    voting->votingComment->isOpen = true;
    voting->votingComment->text = text;
    Q_EMIT changed();
    return true;
}

void VotingController::_updateCommentBox(VotingOption& option) {
    // A value vote closes an empty optional comment; the box opens it again
    // when the new vote makes the comment required.
    if (!option.comment || option.comment->isRequired || !option.comment->text.isEmpty()) {
        return;
    }
    option.comment->isOpen = false;
    if (voting && voting->commentRules &&
        VotingComment::commentRequiredForOption(*voting->commentRules, option)) {
        option.comment->isOpen = true;
    }
}

QCoro::Task<bool> VotingController::askSendVotes() {
    Interaction* port = Interaction::current();
    // Without anyone to ask, the answer is the same as "NEIN", and an incomplete ballot stays
    // unsent.
    if (port == nullptr) {
        co_return false;
    }
    co_return co_await port->confirm(
        QString(),
        QStringLiteral("Der Stimmzettel ist nicht vollständig ausgefüllt.\n\nMöchtest Du ihn "
                       "dennoch absenden?"),
        QStringLiteral("JA"), QStringLiteral("NEIN"));
}

QCoro::Task<bool> VotingController::sendVotes() {
    // Cleared ahead of the early return, so that the error of an earlier attempt does not outlive
    // a new one.
    errorMessage.reset();
    if (!voting || !event || !server || !account) {
        co_return false;
    }
    // The controller may be destroyed while the coroutine waits. After each wait this pointer is
    // tested before a member is touched.
    QPointer<VotingController> self(this);
    if (!ballotComplete()) {
        const bool send = co_await askSendVotes();
        if (!self || !send) {
            co_return false;
        }
    }
    serverResponse = ServerResponse::busyResponse();
    Q_EMIT changed();
    // These copies keep the voting and the account alive during the request and make sure that the
    // success is recorded on the very pair that was sent, even if initController has stored others
    // meanwhile.
    const std::shared_ptr<Voting> sent = voting;
    const std::shared_ptr<Account> sender = account;
    ServerResponse answer = co_await HttpController().serverRequestSigned(
        sender, ballot(*event, *sent), server, QStringLiteral("sendVotes"));
    if (!self) {
        co_return false;
    }
    serverResponse = std::move(answer);
    if (serverResponse.isOk(QStringLiteral("sendVotes"))) {
        Log::d(tag, QStringLiteral("------- sendVotes: YES -------"));
        // The vote is recorded on the account first, so that the wallet already contains it when
        // the change is announced.
        sender->saveVoted(*sent);
        if (MainController* main = MainController::to()) {
            main->onWalletChanged(false);
        }
        Q_EMIT changed();
        co_return true;
    }
    errorMessage = ErrorMessage(serverResponse);
    Q_EMIT changed();
    co_return false;
}
