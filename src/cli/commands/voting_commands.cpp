// votings, show, vote and results.
#include "cli/cli_failure.h"
#include "cli/cli_session.h"
#include "cli/commands/ballot_arguments.h"
#include "cli/commands/cli_command.h"
#include "cli/text_table.h"
#include "controllers/voting/voting_result_controller.h"
#include "core/objects/api_server.h"
#include "core/objects/ballot.h"
#include "core/objects/ballot_rules.h"
#include "core/objects/error_message.h"
#include "core/objects/receipt_store.h"
#include "core/objects/voting_details_request.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/protocol/s_utils.h"
#include "core/services/main_controller.h"

#include <optional>
#include <utility>

namespace {

// Splits votings into those a ballot may still go to and those that may have a result: vote
// refuses when this is true, results refuses when it is false, and votings sorts its two lists by
// it. The comparison is exact and case-sensitive, so a status other than these two, even an empty
// or unknown one, counts as active.
bool isPast(const Voting& voting) {
    return voting.status == QStringLiteral("closed") || voting.status == QStringLiteral("finished");
}

// Collects the parts that apply and joins them with semicolons for one table cell of show. Absent
// rules and rules that accept neither kind of comment read the same here, while commentRulesJson
// keeps them apart as null and as an object with both flags false.
QString commentRulesText(const Voting& voting) {
    if (!voting.commentRules) {
        return QStringLiteral("keine Kommentare");
    }
    const CommentRules& rules = *voting.commentRules;
    QStringList parts;
    if (rules.acceptsVotingComment()) {
        parts << QStringLiteral("Kommentar zur Abstimmung (--comment)");
    }
    if (rules.acceptsOptionComments()) {
        parts << QStringLiteral("Kommentar je Option (--option-comment)");
    }
    // Has to come before the length and mandate parts are added. Later, parts would no longer be
    // empty, and a limit or a duty would be listed for comments the voting does not accept.
    if (parts.isEmpty()) {
        return QStringLiteral("keine Kommentare");
    }
    // A negative maxLength adds no part to the text; zero is still printed as a limit.
    if (rules.maxLength >= 0) {
        parts << QStringLiteral("höchstens %1 Zeichen").arg(rules.maxLength);
    }
    // Type 1 puts the duty on the options as such, type 2 ties it to certain vote values, which
    // voteName turns into words for this voting's type. Another mandate type adds nothing to the
    // text.
    if (rules.mandateType == 1) {
        parts << QStringLiteral("Kommentar je Option erforderlich");
    } else if (rules.mandateType == 2) {
        QStringList values;
        for (qint64 value : rules.mandateValues) {
            values << voteName(voting.type, value);
        }
        parts << QStringLiteral("Kommentar erforderlich bei ") + values.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral("; "));
}

// Gives the rules as stored, without the wording of commentRulesText: the mandate type and its
// values stay numbers, and a negative max_length is passed on as it is. Null means that the voting
// has no comment rules at all.
Value commentRulesJson(const Voting& voting) {
    if (!voting.commentRules) {
        return nullptr;
    }
    const CommentRules& rules = *voting.commentRules;
    Value values = Value::array();
    for (qint64 value : rules.mandateValues) {
        values.push_back(value);
    }
    return Value{{"voting_comment", rules.acceptsVotingComment()},
                 {"option_comments", rules.acceptsOptionComments()},
                 {"max_length", rules.maxLength},
                 {"mandate_type", rules.mandateType},
                 {"mandate_values", values}};
}

// Answers null for an unknown id, so that ballotTarget can go on and ask the server. Where a
// missing voting is final, findVoting is the one to call. The first match wins.
std::shared_ptr<Voting> listedVoting(const VotingEvent& event, const QString& id) {
    for (const auto& voting : event.votings) {
        if (voting->id == id) {
            return voting;
        }
    }
    return nullptr;
}

// There is no return after failWith, here and in findOption, so both rely on it not coming back.
// Callers can therefore use the pointer without a null check. An unknown voting ends with kFailed,
// an unknown option with kUsage.
std::shared_ptr<Voting> findVoting(const VotingEvent& event, const QString& id) {
    if (std::shared_ptr<Voting> voting = listedVoting(event, id)) {
        return voting;
    }
    failWith(CliStatus::kFailed, QStringLiteral("Keine solche Abstimmung: ") + id);
}

std::shared_ptr<VotingOption> findOption(const Voting& voting, const QString& id) {
    for (const auto& option : voting.options) {
        if (option->id == id) {
            return option;
        }
    }
    failWith(CliStatus::kUsage, QStringLiteral("Keine solche Option: ") + id);
}

// Requests to the server are signed with the event account's participant id.
void openParticipantId(ApiServer& server, const Account& account, const MainController& main) {
    // Does nothing when the id is already open, so it can be called before each request. Without
    // password bytes in the wallet the id stays closed and the caller goes on all the same.
    if (!account.userId && main.wallet->pwdBytes) {
        server.decryptAccountsUserId(*main.wallet->pwdBytes);
    }
}

// The rules of the voting's ballot. A voting listed without options gets
// them from its details first, which only the event account may ask for; a
// failed details request ends the command.
QCoro::Task<BallotRules> openBallot(CliSession* session, std::shared_ptr<ApiServer> server,
                                    std::shared_ptr<Account> account,
                                    std::shared_ptr<Voting> voting,
                                    std::shared_ptr<VotingEvent> event) {
    // The rules work on the shared voting, not on a copy of their own making here: vote later
    // hands sendBallot the voting and not the rules, so whatever is put on the ballot has to be
    // found in the voting's own objects.
    BallotRules rules(voting);
    if (!account) {
        co_return rules;
    }
    // Done before the check for details, because the ballot that vote sends afterwards is a signed
    // request too. When ballotTarget found the voting without asking for its details, this is the
    // only place on that path that opens the id.
    openParticipantId(*server, *account, *session->main());
    if (!rules.needsDetails()) {
        co_return rules;
    }
    const QString loc = QStringLiteral("trelvo-cli");
    ServerResponse answer =
        co_await sendVotingDetailsRequest(account, server, event, voting->id, loc);
    if (answer.isOk(loc) && answer.bodyMap) {
        (void)rules.takeDetails(*answer.bodyMap);
    }
    // Built only after takeDetails has read the body, as the move gives the answer away. An empty
    // error text lets the command go on with the rules as they now stand.
    const ErrorMessage error(std::move(answer));
    if (!error.text.isEmpty()) {
        failWith(CliStatus::kFailed, error.text);
    }
    co_return rules;
}

// Loads the event's whole list and walks it once, filling a table row and a JSON object for each
// voting side by side, so that both outputs hold the same votings in the same order. The
// positional indexes rely on the argument counts declared in votingCommands.
QCoro::Task<CliOutput> votings(CliSession* session) {
    session->unlockProfile();
    const QStringList& positional = session->args().positional;
    std::shared_ptr<ApiServer> server = co_await session->serverWithDetails(positional.at(0));
    std::shared_ptr<VotingEvent> event = co_await session->loadVotings(server, positional.at(1));
    const std::shared_ptr<Account> account =
        session->main()->wallet->accountForEvent(*server, event->id);
    CliOutput printed;
    Value active = Value::array();
    Value past = Value::array();
    TextTable activeTable({QStringLiteral("ID"), QStringLiteral("Titel"), QStringLiteral("Typ"),
                           QStringLiteral("Status"), QStringLiteral("Abgestimmt")});
    TextTable pastTable({QStringLiteral("ID"), QStringLiteral("Titel"), QStringLiteral("Typ"),
                         QStringLiteral("Status"), QStringLiteral("Abgestimmt")});
    for (const auto& voting : event->votings) {
        // Without an account for the event nothing counts as voted, and the null check has to
        // stand first because isVoted is called on the account.
        const bool voted = account && account->isVoted(*voting);
        const QStringList row = {voting->id, voting->title, voting->type, voting->status,
                                 voted ? QStringLiteral("✓") : QString()};
        const Value json = {{"id", str(voting->id)},
                            {"title", str(voting->title)},
                            {"type", str(voting->type)},
                            {"status", str(voting->status)},
                            {"voted", voted}};
        // Keeps the list's order within each group. With the statuses closed, open and finished,
        // the second voting goes to the active table and the first and third to the past one.
        if (isPast(*voting)) {
            pastTable.addRow(row);
            past.push_back(json);
        } else {
            activeTable.addRow(row);
            active.push_back(json);
        }
    }
    // Both values go into one arg call, which fills the places in a single pass. With two chained
    // calls, a %2 inside an event's name would be taken for a place to fill.
    printed.text = QStringLiteral("%1 (%2)\n").arg(event->name, event->id);
    if (!account) {
        printed.text += QStringLiteral("Ohne Anmeldung (Abstimmen nicht möglich)\n");
    }
    printed.text += QStringLiteral("\nAktive Abstimmungen:\n") +
                    (activeTable.isEmpty() ? QStringLiteral("(keine)\n") : activeTable.render()) +
                    QStringLiteral("\nVergangene Abstimmungen:\n") +
                    (pastTable.isEmpty() ? QStringLiteral("(keine)\n") : pastTable.render());
    printed.json = {{"event", str(event->id)},
                    {"name", str(event->name)},
                    {"signed_in", account != nullptr},
                    {"active", active},
                    {"past", past}};
    co_return printed;
}

// Works with or without an account: openBallot then returns the rules of the voting as listed, and
// the voted mark stays off. The ballot has to be opened before anything is printed, since fetched
// details can supply the options that the second table and the JSON go through.
QCoro::Task<CliOutput> show(CliSession* session) {
    session->unlockProfile();
    const QStringList& positional = session->args().positional;
    std::shared_ptr<ApiServer> server = co_await session->serverWithDetails(positional.at(0));
    std::shared_ptr<VotingEvent> event = co_await session->loadVotings(server, positional.at(1));
    std::shared_ptr<Voting> voting = findVoting(*event, positional.at(2));
    const std::shared_ptr<Account> account =
        session->main()->wallet->accountForEvent(*server, event->id);
    const BallotRules rules = co_await openBallot(session, server, account, voting, event);

    QStringList values;
    Value valuesJson = Value::array();
    for (qint64 value : rules.offeredValues()) {
        values << voteName(voting->type, value);
        valuesJson.push_back(str(voteName(voting->type, value)));
    }
    // With no values offered, an option can only be picked, which the command line writes as x.
    // The output names that mark, so the list of values is not left empty.
    if (values.isEmpty()) {
        values << QStringLiteral("x");
        valuesJson.push_back("x");
    }
    const bool voted = account && account->isVoted(*voting);
    CliOutput printed;
    TextTable head({QStringLiteral("Feld"), QStringLiteral("Wert")});
    head.addRow({QStringLiteral("Titel"), voting->title});
    head.addRow({QStringLiteral("Typ"), voting->type});
    head.addRow({QStringLiteral("Status"), voting->status});
    if (!voting->clientData.shortDescription.isEmpty()) {
        head.addRow({QStringLiteral("Kurzbeschreibung"), voting->clientData.shortDescription});
    }
    head.addRow({QStringLiteral("Stimmen"), QString::number(rules.requestedVotesCount())});
    head.addRow({QStringLiteral("Werte"), values.join(QStringLiteral(", "))});
    head.addRow({QStringLiteral("Kommentare"), commentRulesText(*voting)});
    head.addRow({QStringLiteral("Abgestimmt"), yesNo(voted)});
    TextTable options({QStringLiteral("Option"), QStringLiteral("Name"),
                       QStringLiteral("Beschreibung"), QStringLiteral("Meine Stimme")});
    Value optionsJson = Value::array();
    for (const auto& option : voting->options) {
        // An option without a vote gives an empty cell here and null in the JSON. One with a vote
        // appears as a word in the table but as its raw number in the JSON, unlike the values
        // list, which holds words in both.
        const QString mine = option->vote ? voteName(voting->type, *option->vote) : QString();
        options.addRow({option->id, option->name, option->clientData.shortDescription, mine});
        optionsJson.push_back({{"id", str(option->id)},
                               {"name", str(option->name)},
                               {"short_description", str(option->clientData.shortDescription)},
                               {"vote", option->vote ? Value(*option->vote) : Value(nullptr)}});
    }
    printed.text = head.render() + u'\n' + options.render();
    // The description follows the tables as free text and is trimmed only there; the JSON carries
    // it unchanged.
    if (!voting->clientData.description.isEmpty()) {
        printed.text += u'\n' + voting->clientData.description.trimmed() + u'\n';
    }
    printed.json = {{"id", str(voting->id)},
                    {"title", str(voting->title)},
                    {"type", str(voting->type)},
                    {"status", str(voting->status)},
                    {"description", str(voting->clientData.description)},
                    {"requested_votes", rules.requestedVotesCount()},
                    {"values", valuesJson},
                    {"comment_rules", commentRulesJson(*voting)},
                    {"voted", voted},
                    {"options", optionsJson}};
    co_return printed;
}

// Puts the option=value arguments on the ballot, in the order given.
void fillBallot(BallotRules& rules, const QStringList& arguments) {
    // Each argument is read, matched to its option and handed to the rules before the next one is
    // looked at. The first one that fails ends the command, and as vote sends only after this
    // function has returned, no part of the ballot has gone out by then.
    const Voting& voting = *rules.voting();
    QStringList optionIds;
    for (const auto& option : voting.options) {
        optionIds << option->id;
    }
    // Gives the argument reader what it may check against: the voting's type, its option ids in
    // their listed order and the values on offer. It is built once, as none of these depend on the
    // argument.
    const BallotVoting ballot{voting.type, optionIds, rules.offeredValues()};
    bool chosen = false;
    for (const QString& argument : arguments) {
        const Result<BallotArgument> read = readBallotArgument(argument, ballot);
        if (!read) {
            failWith(CliStatus::kUsage, read.error());
        }
        const std::shared_ptr<VotingOption> option = findOption(voting, read->optionId);
        // An argument read without a vote value picks its option. In a single-choice voting the
        // first one sets chosen and a second ends the command, even when it names the same option
        // again: A=x B=x and A=x A=x both stop at the second argument if x is read as a pick.
        // Arguments that carry a value are left to the rules.
        if (!read->vote && voting.type == QStringLiteral("single-choice")) {
            if (chosen) {
                failWith(CliStatus::kUsage, QStringLiteral("Nur eine Option kann gewählt werden"));
            }
            chosen = true;
        }
        // The rules have the last word on whether the option may take this vote, and their refusal
        // is reported as a usage error.
        if (const Status given = rules.vote(*option, read->vote); !given) {
            failWith(CliStatus::kUsage, given.error());
        }
    }
}

// What the voting's own details gave: the voting with everything its ballot
// needs (null when the details name only its options, as a server may
// answer), or the answer of a request that failed.
struct VotingDetails {
    std::shared_ptr<Voting> voting;
    // Empty together with a null voting means that the request went through but its details do not
    // serve, which ballotTarget treats as a reason to ask for the list and not as an error.
    std::optional<ServerResponse> failure;
};

// Sorts the server's answer into three outcomes: a failed request keeps its answer, a body that
// does not describe this voting gives an empty result, and a full one gives the voting. It never
// ends the command itself; ballotTarget decides what a failure means.
QCoro::Task<VotingDetails> votingDetails(std::shared_ptr<ApiServer> server,
                                         std::shared_ptr<Account> account,
                                         std::shared_ptr<VotingEvent> event, QString votingId,
                                         MainController* main) {
    openParticipantId(*server, *account, *main);
    const QString loc = QStringLiteral("trelvo-cli vote");
    ServerResponse answer =
        co_await sendVotingDetailsRequest(account, server, event, votingId, loc);
    if (!answer.isOk(loc) || !answer.bodyMap) {
        co_return VotingDetails{nullptr, std::move(answer)};
    }
    const Value data = SUtils::mapValue(*answer.bodyMap, "Voting-Data");
    // The rest of vote needs all three: the status for isPast, the type for reading the arguments
    // and the title for the confirmation. A voting built without them could not replace a listed
    // one, so such an answer sends ballotTarget to the list.
    if (!data.is_object() || !data.contains("title") || !data.contains("type") ||
        !data.contains("status")) {
        co_return VotingDetails{};
    }
    Result<std::shared_ptr<Voting>> read = Voting::fromMap(data);
    // A voting that cannot be read, or that carries another id than the one asked for, is dropped,
    // so a ballot is not filled for a voting the user did not name.
    if (!read || read.value()->id != votingId) {
        co_return VotingDetails{};
    }
    co_return VotingDetails{std::move(read).value(), std::nullopt};
}

// The event and the voting a ballot goes to, asked for as little as the
// server allows: an event named by its id needs no request, one named by the
// event part of a short code is looked up (its details may carry the voting
// already), and the voting comes with its own details. Only when they do
// not serve is the event's whole list requested, as `votings` does, and the
// command goes on as it would have without them.
QCoro::Task<std::pair<std::shared_ptr<VotingEvent>, std::shared_ptr<Voting>>> ballotTarget(
    CliSession* session, std::shared_ptr<ApiServer> server, QString eventName, QString votingId) {
    std::shared_ptr<VotingEvent> event;
    if (eventName.contains(u'/')) {
        event = std::make_shared<VotingEvent>(eventName);
    } else {
        event = co_await session->loadEvent(server, eventName);
    }
    // Looked up by the event's id, so the event has to be settled first. A null account skips the
    // details request below and leads straight to the list.
    const std::shared_ptr<Account> account =
        session->main()->wallet->accountForEvent(*server, event->id);
    std::shared_ptr<Voting> voting = listedVoting(*event, votingId);
    // Held back and not reported at once, because the list may still give a voting with options.
    // In that case the failure is dropped and the ballot goes on.
    std::optional<ServerResponse> detailsFailure;
    if (!voting && account) {
        VotingDetails details =
            co_await votingDetails(server, account, event, votingId, session->main());
        voting = details.voting;
        detailsFailure = std::move(details.failure);
        if (voting) {
            // Makes the event hold the voting as it would after a list request, so that both ways
            // through this function return a voting that is in the event's own list.
            event->votings.push_back(voting);
        }
    }
    if (!voting) {
        ServerResponse response = co_await event->sVotingListRequest(server, account);
        if (!response.isOk(QStringLiteral("trelvo-cli"))) {
            failWith(std::move(response));
        }
        // Searches the event again, now that the list request has succeeded. An id that is still
        // unknown ends the command here, so the returned voting is not null.
        voting = findVoting(*event, votingId);
        // Listed without options, its ballot needs the details that failed.
        if (detailsFailure && voting->options.empty()) {
            failWith(std::move(*detailsFailure));
        }
    }
    co_return std::make_pair(event, voting);
}

// Runs in a fixed order: find the voting, refuse without an account or when it is past, open the
// ballot, fill in votes and then comments, ask about gaps, send, and read the receipts back. Each
// check before sendBallot ends the command through failWith, so a refused ballot is not sent in
// part.
QCoro::Task<CliOutput> vote(CliSession* session) {
    session->unlockProfile();
    const CliArguments& args = session->args();
    std::shared_ptr<ApiServer> server = co_await session->serverWithDetails(args.positional.at(0));
    auto [event, voting] =
        co_await ballotTarget(session, server, args.positional.at(1), args.positional.at(2));
    const std::shared_ptr<Account> account =
        session->main()->wallet->accountForEvent(*server, event->id);
    // Checked only after ballotTarget, which can do without an account. From here on the account
    // is used without further null checks, and openBallot cannot take its early way out for a
    // missing one.
    if (!account) {
        failWith(CliStatus::kUsage,
                 QStringLiteral("Ohne Anmeldung ist Abstimmen nicht möglich (signin)"));
    }
    if (isPast(*voting)) {
        failWith(CliStatus::kFailed,
                 QStringLiteral("Die Abstimmung ist nicht mehr offen (") + voting->status + u')');
    }
    BallotRules rules = co_await openBallot(session, server, account, voting, event);
    // The first three positional arguments are server, event and voting, and the rest are the
    // ballot. For S E V A=yes B=no, mid(3) leaves A=yes and B=no; the minimum of four arguments
    // asks for at least one.
    fillBallot(rules, args.positional.mid(3));
    if (args.comment) {
        if (const Status given = rules.setVotingComment(*args.comment); !given) {
            failWith(CliStatus::kUsage, given.error());
        }
    }
    for (const auto& [optionId, text] : args.optionComments) {
        const std::shared_ptr<VotingOption> option = findOption(*voting, optionId);
        if (const Status given = rules.setOptionComment(*option, text); !given) {
            failWith(CliStatus::kUsage, given.error());
        }
    }
    // Taken once the votes and comments are in, and before the question. The value is also
    // reported in the JSON, so a ballot sent with gaps on purpose shows complete as false.
    const bool complete = rules.ballotComplete();
    const QStringList missingComments = rules.missingComments();
    // An empty question means there is nothing to confirm and the ballot goes out directly.
    if (const QString question = rules.sendQuestion(); !question.isEmpty()) {
        const bool send = co_await session->interaction()->confirm(
            QStringLiteral("Stimmzettel unvollständig"), question, QStringLiteral("JA"),
            QStringLiteral("NEIN"));
        // After a refusal, an incomplete ballot is named first. Missing comments are named only
        // when the ballot is otherwise complete, so a ballot with both gaps gets the first message
        // alone.
        if (!send && !complete) {
            failWith(CliStatus::kUsage,
                     QStringLiteral("Der Stimmzettel ist nicht vollständig ausgefüllt. "
                                    "Mit --yes dennoch absenden."));
        }
        if (!send) {
            failWith(CliStatus::kUsage, QStringLiteral("Der erforderliche Kommentar fehlt bei: ") +
                                            missingComments.join(QStringLiteral(", ")) +
                                            QStringLiteral(". Mit --yes dennoch absenden."));
        }
    }
    // The same store is handed to sendBallot and read again afterwards, which is how the receipt
    // of this ballot can reach the output.
    const ReceiptStore store(session->context().userBox());
    SentBallot sent =
        co_await sendBallot(account, server, event, voting, store, QStringLiteral("sendVotes"));
    if (!sent.accepted) {
        failWith(std::move(sent.answer));
    }
    session->main()->onWalletChanged(false);
    // Asks by server, event and voting and not by this one ballot, so there can be several
    // receipts. All of them are printed as lines, while accepted_at takes the last.
    const std::vector<BallotReceipt> receipts = store.forVoting(server->url, event->id, voting->id);
    CliOutput printed;
    printed.text = QStringLiteral("Stimmzettel abgesendet: %1\n").arg(voting->title);
    for (const QString& line : ReceiptStore::lines(receipts)) {
        printed.text += line + u'\n';
    }
    // Read back from the voting and not from the arguments, so options the command line did not
    // mention are listed too, with null where they hold no vote.
    Value votes = Value::array();
    for (const auto& option : voting->options) {
        votes.push_back({{"id", str(option->id)},
                         {"vote", option->vote ? Value(*option->vote) : Value(nullptr)}});
    }
    printed.json = {{"event", str(event->id)},
                    {"voting", str(voting->id)},
                    {"sent", true},
                    {"complete", complete},
                    {"votes", votes}};
    // Calling back on an empty vector is undefined, so without a receipt the accepted_at key is
    // left out.
    if (!receipts.empty()) {
        printed.json["accepted_at"] = str(receipts.back().acceptedAt.toString(Qt::ISODateWithMs));
    }
    co_return printed;
}

// Takes the voting from the event's list and needs no ballot rules or account. All numbers come
// from the result controller, which has to be given the voting through initController before
// anything else is asked of it.
QCoro::Task<CliOutput> results(CliSession* session) {
    session->unlockProfile();
    const QStringList& positional = session->args().positional;
    std::shared_ptr<ApiServer> server = co_await session->serverWithDetails(positional.at(0));
    std::shared_ptr<VotingEvent> event = co_await session->loadVotings(server, positional.at(1));
    std::shared_ptr<Voting> voting = findVoting(*event, positional.at(2));
    if (!isPast(*voting)) {
        failWith(CliStatus::kFailed,
                 QStringLiteral("Die Abstimmung ist noch nicht beendet (") + voting->status + u')');
    }
    VotingResultController controller;
    controller.initController(voting);
    CliOutput printed;
    // A past voting without a published result is a normal answer and not a failure, so the
    // command returns output here. The published key appears in this JSON alone; a published
    // result is told by its participants and options.
    if (!controller.resultPublished()) {
        printed.text = voting->title + QStringLiteral(
                                           "\n\nFür diese Abstimmung ist noch kein Ergebnis "
                                           "veröffentlicht.\n");
        printed.json = {{"voting", str(voting->id)},
                        {"title", str(voting->title)},
                        {"type", str(voting->type)},
                        {"published", false}};
        co_return printed;
    }
    printed.text = voting->title + QStringLiteral("\n\nZusammenfassung der Auswertung\n") +
                   QStringLiteral("Abgegebene Stimmzettel: %1\n").arg(controller.participants()) +
                   QStringLiteral("Ungültige Stimmzettel: %1\n\n").arg(controller.invalid());
    TextTable table({QStringLiteral("Option"), QStringLiteral("Name"), QStringLiteral("Stimmen"),
                     QStringLiteral("Enthaltungen"), controller.votingTileTitle(),
                     QStringLiteral("Verteilung")});
    Value options = Value::array();
    for (const auto& option : voting->options) {
        // The indicator's kind decides both the cell and the shape of the JSON value. Approval is
        // yes for the value 1 and no for others, a count of 7 that is the highest reads 7 *, and
        // the kind none leaves an empty cell and null.
        const ResultIndicator indicator = controller.indicator(*option);
        QString shown;
        Value indicatorJson = nullptr;
        switch (indicator.kind) {
            case ResultIndicator::Kind::resistance:
                shown = indicator.label;
                indicatorJson = {{"resistance", str(indicator.label)},
                                 {"rounded", indicator.value}};
                break;
            case ResultIndicator::Kind::approval:
                shown = indicator.value == 1 ? QStringLiteral("Ja") : QStringLiteral("NEIN");
                indicatorJson = {{"approved", indicator.value == 1}};
                break;
            case ResultIndicator::Kind::count:
                shown = QString::number(indicator.value) +
                        (indicator.highest ? QStringLiteral(" *") : QString());
                indicatorJson = {{"count", indicator.value}, {"highest", indicator.highest}};
                break;
            case ResultIndicator::Kind::none:
                break;
        }
        QStringList chart;
        Value chartJson = Value::array();
        // Each value becomes a pair of name and count, joined by spaces. Abstentions get a slash
        // in place of a name, so three of them read /:3, while the JSON keeps the number
        // kAbstention as the vote.
        for (qint64 value : controller.chartValues()) {
            const qint64 count = controller.countOf(*option, value);
            chart << (value == VotingResult::kAbstention ? QStringLiteral("/")
                                                         : voteName(voting->type, value)) +
                         u':' + QString::number(count);
            chartJson.push_back({{"vote", value}, {"count", count}});
        }
        table.addRow({option->id, option->name, QString::number(controller.votes(*option)),
                      QString::number(controller.abstentions(*option)), shown, chart.join(u' ')});
        options.push_back({{"id", str(option->id)},
                           {"name", str(option->name)},
                           {"votes", controller.votes(*option)},
                           {"abstentions", controller.abstentions(*option)},
                           {"indicator", indicatorJson},
                           {"chart", chartJson}});
    }
    printed.text += table.render();
    printed.json = {{"voting", str(voting->id)},       {"title", str(voting->title)},
                    {"type", str(voting->type)},       {"participants", controller.participants()},
                    {"invalid", controller.invalid()}, {"options", options}};
    co_return printed;
}

}  // namespace

// The minimum counts protect the positional indexes in the handlers, so a handler that reads one
// more argument needs its count raised here. vote asks for four, the three names and at least one
// OPTION=VALUE, and its maximum of -1 stands for a list of open length. An option read by a
// handler has to be listed with its command, as --comment and --option-comment are for vote.
std::vector<CliCommand> votingCommands() {
    return {
        {.name = QStringLiteral("votings"),
         .minArguments = 2,
         .maxArguments = 2,
         .options = {},
         .requiredOptions = {},
         .usage =
             QStringLiteral("  votings SERVER EVENT         aktive und vergangene Abstimmungen, "
                            "abgestimmt-Marken\n"),
         .run = &votings},
        {.name = QStringLiteral("show"),
         .minArguments = 3,
         .maxArguments = 3,
         .options = {},
         .requiredOptions = {},
         .usage = QStringLiteral(
             "  show SERVER EVENT VOTING     Optionen, Regeln, Kommentarregeln, meine "
             "Eingaben\n"),
         .run = &show},
        {.name = QStringLiteral("vote"),
         .minArguments = 4,
         .maxArguments = -1,
         .options = {QStringLiteral("--comment"), QStringLiteral("--option-comment"),
                     QStringLiteral("--yes")},
         .requiredOptions = {},
         .usage = QStringLiteral(
             "  vote SERVER EVENT VOTING OPTION=VALUE... [--comment TEXT]\n"
             "       [--option-comment OPTION=TEXT]... [--yes]   abstimmen; VALUE: Zahl der "
             "Skala,\n"
             "                               yes, no, abstain oder x (gewählte Option)\n"),
         .run = &vote},
        {.name = QStringLiteral("results"),
         .minArguments = 3,
         .maxArguments = 3,
         .options = {},
         .requiredOptions = {},
         .usage = QStringLiteral(
             "  results SERVER EVENT VOTING  Ergebnis: Zählung, Enthaltungen, Widerstand\n"),
         .run = &results},
    };
}
