/*
 * Drives the ballot screen: it holds the shown voting, takes choices and comments, fetches missing
 * options and sends the ballot. initController comes first, since the other methods work on the
 * voting, account, server and event it sets. Choices and comments go through rules() and then emit
 * changed, the signal to redraw from this state. Steps that wait for the server or a dialog are
 * coroutines, and they check through a QPointer that the controller still exists before using it
 * again. An accepted ballot ends in reloaded receipts and a popped page, a refused one in
 * errorMessage.
 */
#include "controllers/voting/voting_controller.h"

#include "core/objects/ballot.h"
#include "core/objects/voting_details_request.h"
#include "core/objects/voting_type.h"
#include "core/objects/wallet.h"
#include "core/services/main_controller.h"
#include "core/utils/log.h"

#include <QPointer>

namespace {

const QString kYesNo = QStringLiteral("yes-no-rating");
const QString kSingleChoice = QStringLiteral("single-choice");

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

VotingController::VotingController(const AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

// This is a plain function that returns the task of _initDetailsRequest, so the fields are set and
// the receipts loaded by the time the caller holds the task, even if it does not await it.
QCoro::Task<> VotingController::initController(std::shared_ptr<ApiServer> apiServer,
                                               std::shared_ptr<Account> eventAccount,
                                               std::shared_ptr<Voting> shown,
                                               std::shared_ptr<VotingEvent> votingEvent) {
    server = std::move(apiServer);
    account = std::move(eventAccount);
    voting = std::move(shown);
    event = std::move(votingEvent);
    ballotChanged = false;
    _loadReceipts();
    MainController* main = context_.main;
    // Decrypting needs the wallet's password bytes. Without them the step is skipped and the
    // account keeps its missing user id. It has to run before the details request, which is sent
    // with this account.
    if (account && !account->userId && server && main != nullptr && main->wallet &&
        main->wallet->pwdBytes) {
        server->decryptAccountsUserId(*main->wallet->pwdBytes);
    }
    return _initDetailsRequest();
}

qint64 VotingController::requestedVotesCount() const {
    return rules().requestedVotesCount();
}

bool VotingController::isVoted(const VotingOption& option) const {
    const bool voted = option.vote.has_value();
    Log::d(tag, QStringLiteral("isVoted; id:") + option.id + QStringLiteral("; return -> ") +
                    flag(voted));
    return voted;
}

std::vector<qint64> VotingController::offeredValues() const {
    return rules().offeredValues();
}

bool VotingController::ballotComplete() const {
    return rules().ballotComplete();
}

QStringList VotingController::missingComments() const {
    return rules().missingComments();
}

QString VotingController::sendQuestion() const {
    return rules().sendQuestion();
}

bool VotingController::commentFits(const QString& text) const {
    return rules().commentFits(text);
}

bool VotingController::slowMachine() const {
    const MainController* main = context_.main;
    return main != nullptr && main->slowMachine;
}

bool VotingController::hasSpaceForLongButtonsList() const {
    // Wider than high is enough on any platform: 800 by 600 gives true. An upright or square
    // screen counts as roomy on a desktop platform only.
    if (screenSize.width() > screenSize.height()) {
        return true;
    }
    return desktopPlatform;
}

bool VotingController::_showInlineConsensus() const {
    // Speed is checked before space, so a slow machine gets false even on a wide desktop screen.
    if (slowMachine()) {
        return false;
    }
    if (screenSize.width() > screenSize.height()) {
        return true;
    }
    return desktopPlatform;
}

bool VotingController::showsEmbeddedVoting() const {
    if (!voting) {
        return false;
    }
    // The longer the scale, the more is asked of the device: yes-no and consensus-3 are embedded
    // everywhere, consensus-5 unless the machine is slow, and consensus-10 only with both speed
    // and space. On an upright phone that is not slow, consensus-5 gives true and consensus-10
    // false. Other types, the choice votings among them, give false.
    const QString& type = voting->type;
    if (type == kYesNo || type == QStringLiteral("consensus-3")) {
        return true;
    }
    if (type == QStringLiteral("consensus-5")) {
        return !slowMachine();
    }
    if (type == QStringLiteral("consensus-10")) {
        return _showInlineConsensus() && hasSpaceForLongButtonsList();
    }
    return false;
}

QString VotingController::votingTileTitle() const {
    if (!voting) {
        return {};
    }
    if (VotingType::isConsensus(voting->type)) {
        return QStringLiteral("Wie groß ist Dein Widerstand?");
    }
    if (voting->type == kYesNo) {
        return QStringLiteral("Deine Wahl");
    }
    QString title = QStringLiteral("Deine Auswahl");
    const qint64 count = requestedVotesCount();
    // The limit is named only where it restricts something: two votes for five options add " (max:
    // 2)", five votes for five options add nothing.
    if (count < qint64(voting->options.size())) {
        title += QStringLiteral(" (max: ") + QString::number(count) + u')';
    }
    return title;
}

OptionIndicator VotingController::votingResultIndicator(const VotingOption& option) const {
    OptionIndicator indicator;
    indicator.vote = option.vote;
    if (!voting) {
        return indicator;
    }
    const QString& type = voting->type;
    if (VotingType::isConsensus(type)) {
        indicator.kind = OptionIndicator::Kind::circle;
        // consensus-3 gets the circle without a popup, in line with showsEmbeddedVoting, which
        // embeds that type on every device.
        indicator.opensPopup =
            type == QStringLiteral("consensus-5") || type == QStringLiteral("consensus-10");
    } else if (type == kYesNo) {
        indicator.kind = OptionIndicator::Kind::square;
    } else if (type == kSingleChoice) {
        indicator.kind = OptionIndicator::Kind::radio;
        // The check for an empty id keeps an option with an empty id from appearing checked before
        // anything has been chosen.
        indicator.checked = !singleChoiceId.isEmpty() && option.id == singleChoiceId;
    } else if (VotingType::isMultipleChoice(type)) {
        indicator.kind = OptionIndicator::Kind::check;
        indicator.checked = isVoted(option);
    }
    return indicator;
}

QString VotingController::optionSubtitle(const VotingOption& option) {
    QString subtitle = option.clientData.shortDescription.trimmed();
    if (!option.clientData.linkUrl.isEmpty()) {
        subtitle += QStringLiteral("\nWeitere Informationen: ") + option.clientData.linkUrl;
    }
    return subtitle;
}

bool VotingController::showsOptionCommentBox(const VotingOption& option) const {
    // The rules must accept option comments and the option must carry a comment object, because
    // the box edits that object. Votings without comment rules show no box.
    return voting && voting->commentRules && voting->commentRules->acceptsOptionComments() &&
           option.comment.has_value();
}

bool VotingController::showsVotingCommentBox() const {
    return voting && voting->commentRules && voting->commentRules->acceptsVotingComment() &&
           voting->votingComment.has_value();
}

void VotingController::setVotingValued(VotingOption& option, qint64 value) {
    rules().setValued(option, value);
    ballotChanged = true;
    Log::d(tag, QStringLiteral("setVotingValued; id:") + option.id + QStringLiteral("; vote:") +
                    QString::number(value));
    Q_EMIT changed();
}

void VotingController::setVotingSingleChoice(VotingOption& option) {
    rules().chooseSingle(option);
    ballotChanged = true;
    // Remembered beside the vote because votingResultIndicator decides by this id which radio
    // button is checked.
    singleChoiceId = option.id;
    Q_EMIT changed();
}

bool VotingController::setVotingMultiple(VotingOption& option, bool selected) {
    return _chooseMultiple(option, selected).ok();
}

Status VotingController::_chooseMultiple(VotingOption& option, bool selected) {
    Log::d(tag, QStringLiteral("setVotingMultiple; id:") + option.id +
                    QStringLiteral("; selected: ") + flag(selected));
    ballotChanged = true;
    // The status is held until changed has gone out. The signal follows a refusal as well, so a
    // box the user has just ticked is redrawn from the option's actual vote.
    Status taken = rules().chooseMultiple(option, selected);
    Q_EMIT changed();
    return taken;
}

void VotingController::onMultipleChoiceChanged(const std::shared_ptr<VotingOption>& option,
                                               bool selected) {
    if (!option || !voting) {
        return;
    }
    // Unlike setVotingMultiple, which reduces the status to a bool, this path needs its error text
    // for the alert.
    const Status taken = _chooseMultiple(*option, selected);
    if (taken) {
        return;
    }
    if (Interaction* port = context_.ui) {
        // Not awaited: the check box is already drawn unticked again.
        (void)port->showAlert(QStringLiteral("Zu viele Optionen"), taken.error());
    }
}

bool VotingController::setOptionComment(VotingOption& option, const QString& text) {
    // A comment the rules refuse ends here without a signal, and the caller learns of it through
    // false.
    if (!rules().setOptionComment(option, text)) {
        return false;
    }
    Q_EMIT changed();
    return true;
}

bool VotingController::setVotingComment(const QString& text) {
    if (!rules().setVotingComment(text)) {
        return false;
    }
    Q_EMIT changed();
    return true;
}

void VotingController::_loadReceipts() {
    // Cleared before the check, so that receipts of a previously shown voting do not linger when
    // server, event or voting is missing.
    receipts.clear();
    if (server && event && voting) {
        receipts = _receiptStore().forVoting(server->url, event->id, voting->id);
    }
}

ReceiptStore VotingController::_receiptStore() const {
    return ReceiptStore(context_.userBox());
}

QCoro::Task<> VotingController::goToVotePopupPage(std::shared_ptr<VotingOption> option) {
    Interaction* port = context_.ui;
    if (port == nullptr || !option || !voting) {
        co_return;
    }
    // The controller can be destroyed while the popup is open. The option is a by-value shared
    // pointer and survives in the coroutine, but this does not, hence the check after the wait.
    QPointer<VotingController> self(this);
    const std::any chosen = co_await port->push(
        std::make_shared<VotePopupPageRequest>(voting, option->name, option, slowMachine()));
    if (!self) {
        co_return;
    }
    // The cast matches the exact type: a page closed without a choice, or a result holding a plain
    // int, gives null and leaves the vote as it was.
    if (const auto* value = std::any_cast<qint64>(&chosen)) {
        setVotingValued(*option, *value);
    }
}

QCoro::Task<bool> VotingController::askSendVotes() {
    Interaction* port = context_.ui;
    if (port == nullptr) {
        co_return false;
    }
    co_return co_await port->confirm(QStringLiteral("Stimmzettel unvollständig"), sendQuestion(),
                                     QStringLiteral("JA"), QStringLiteral("NEIN"));
}

QCoro::Task<bool> VotingController::sendVotes() {
    errorMessage.reset();
    if (!voting || !event || !server || !account) {
        co_return false;
    }
    QPointer<VotingController> self(this);
    // An empty question means there is nothing to ask, and the ballot goes out directly. Otherwise
    // the user must confirm, and a refusal returns false before the busy state is set, so the
    // screen is left unchanged.
    if (!sendQuestion().isEmpty()) {
        const bool send = co_await askSendVotes();
        if (!self || !send) {
            co_return false;
        }
    }
    serverResponse = ServerResponse::busyResponse();
    Q_EMIT changed();
    // Local shared pointers keep these objects alive during the wait and fix what is sent, even if
    // initController puts another voting into the fields meanwhile.
    const std::shared_ptr<Voting> sent = voting;
    const std::shared_ptr<Account> sender = account;
    const std::shared_ptr<ApiServer> receiver = server;
    const std::shared_ptr<VotingEvent> votedEvent = event;
    SentBallot answer = co_await sendBallot(sender, receiver, votedEvent, sent, _receiptStore(),
                                            QStringLiteral("sendVotes"));
    if (!self) {
        co_return false;
    }
    serverResponse = std::move(answer.answer);
    if (answer.accepted) {
        Log::d(tag, QStringLiteral("------- sendVotes: YES -------"));
        // Reads the store again, since sendBallot was given it along with the ballot and the list
        // in memory dates from before the sending.
        _loadReceipts();
        if (MainController* main = context_.main) {
            main->onWalletChanged(false);
        }
        Q_EMIT changed();
        if (Interaction* port = context_.ui) {
            port->pop();
        }
        co_return true;
    }
    errorMessage = ErrorMessage(serverResponse);
    Q_EMIT changed();
    co_return false;
}

QCoro::Task<bool> VotingController::onWillPop() {
    Interaction* port = context_.ui;
    // Leaves without asking when nothing was changed, when there is no account to send with, or
    // when there is no port to ask through.
    if (!ballotChanged || !account || port == nullptr) {
        co_return true;
    }
    QPointer<VotingController> self(this);
    const bool send = co_await port->confirm(
        QStringLiteral("Stimmzettel verlassen, ohne ihn abzusenden?"),
        QStringLiteral(
            "Wenn Du Deinen Stimmzettel jetzt noch nicht absenden möchtest, kannst Du das "
            "später nachholen. Du kannst ihn aber auch jetzt absenden, später noch einmal "
            "überarbeiten und dann erneut absenden.\r\nDeine bisherigen Einträge bleiben "
            "erhalten, bis Du die Anwendung schließt oder über das Funktionsmenü sperrst."),
        QStringLiteral("Absenden"), QStringLiteral("Nicht absenden"));
    // With the controller gone there is no ballot left to send. As on every other path the result
    // is true: the question decides about sending, not about staying.
    if (!self) {
        co_return true;
    }
    Log::d(tag, QStringLiteral("onWillPop; result:") + flag(send));
    if (send) {
        // A failure here is not shown: the screen closes either way.
        (void)co_await sendVotes();
    }
    co_return true;
}

void VotingController::updateMe() {
    Log::d(tag, QStringLiteral("updateMe"));
    Q_EMIT changed();
}

void VotingController::onClose() {
    Log::d(tag, QStringLiteral("onClose()"));
}

QCoro::Task<> VotingController::_initDetailsRequest() {
    // No request is made when the rules already have what they need. A missing voting is caught by
    // the next check and logged there.
    if (voting && !rules().needsDetails()) {
        co_return;
    }
    if (!account || !server || !event || !voting) {
        // The details request must be signed: without the event account the
        // voting stays without options.
        Log::w(tag, QStringLiteral("_initDetailsRequest: no account, the options stay missing"));
        co_return;
    }
    QPointer<VotingController> self(this);
    co_await _getDetailsFromServer();
    // Emitted once more after the fetch, provided the controller outlived it.
    if (self) {
        Q_EMIT changed();
    }
}

QCoro::Task<> VotingController::_getDetailsFromServer() {
    errorMessage.reset();
    Q_EMIT changed();
    QPointer<VotingController> self(this);
    // Remembers which voting the request is for; the comparison after the wait uses it to
    // recognise an answer that arrives after the screen has moved on to another voting.
    const std::shared_ptr<Voting> asked = voting;
    ServerResponse answer = co_await sendVotingDetailsRequest(
        account, server, event, asked->id, QStringLiteral("_getDetailsFromServer"));
    if (!self) {
        co_return;
    }
    serverResponse = std::move(answer);
    // The details are taken only from a good answer that has a body and still belongs to the shown
    // voting. Without the last condition, the options of one voting could end up in another.
    if (serverResponse.isOk(QStringLiteral("_getDetailsFromServer")) && serverResponse.bodyMap &&
        voting == asked) {
        _fillDetailsTempList(*serverResponse.bodyMap);
    }
    errorMessage = ErrorMessage(serverResponse);
    Q_EMIT changed();
}

void VotingController::_fillDetailsTempList(const Value& body) {
    (void)rules().takeDetails(body);
}
