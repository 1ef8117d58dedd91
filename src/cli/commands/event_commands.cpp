// redeem, signin, collect, groups, events and my-events.
#include "cli/cli_failure.h"
#include "cli/cli_session.h"
#include "cli/commands/cli_command.h"
#include "cli/text_table.h"
#include "controllers/event/event_controller.h"
#include "controllers/home/code_redemption.h"
#include "controllers/home/deposit_collector.h"
#include "controllers/home/short_code_controller.h"
#include "core/objects/api_server.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/services/main_controller.h"
#include "core/utils/masked_input_formatter.h"

#include <any>
#include <exception>

namespace {

// The screen the desktop client opens for the outcome, as the JSON names it.
QString screenName(CodeRedemption::Screen screen) {
    // There is no default branch, so a compiler can warn when a new Screen is not handled.
    // Screen::none leaves the switch and gives an empty string, which redeem prints as an empty
    // "opened".
    switch (screen) {
        case CodeRedemption::Screen::votingList:
            return QStringLiteral("VotingListPage");
        case CodeRedemption::Screen::eventLot:
            return QStringLiteral("EventLotPage");
        case CodeRedemption::Screen::eventList:
            return QStringLiteral("EventListPage");
        case CodeRedemption::Screen::none:
            break;
    }
    return QString();
}

// Hands the short code to CodeRedemption and reports how far it got: signed in to an event, an
// event without sign-in, or just a server. The profile is unlocked before the code is redeemed, so
// a wrong password ends the command first.
QCoro::Task<CliOutput> redeem(CliSession* session) {
    session->unlockProfile();
    ShortCodeController codes(session->context());
    codes.shortCodeTextController = session->args().positional.at(0);
    CodeRedemption redemption(session->context());
    CodeRedemption::Outcome outcome;
    // Turns exceptions of the redemption into status 1. CliFailure does not derive from
    // std::exception, so one thrown inside would pass this handler and keep its own status.
    try {
        outcome = co_await redemption.redeem(&codes);
    } catch (const std::exception& exception) {
        failWith(CliStatus::kFailed, QString::fromUtf8(exception.what()));
    }
    if (outcome.error) {
        failWith(CliStatus::kFailed, outcome.error->text);
    }
    const std::shared_ptr<ApiServer>& server = outcome.server;
    const std::shared_ptr<VotingEvent>& event = outcome.event;
    // The screen decides, not the presence of an event: an event can be known although the sign-in
    // has not happened.
    const bool signedIn = outcome.screen == CodeRedemption::Screen::votingList;
    CliOutput printed;
    // Goes from the most to the least that is known. With neither event nor server the text stays
    // empty, and the JSON carries null for both.
    if (signedIn && event) {
        printed.text = QStringLiteral("Angemeldet: %1 (%2)\n").arg(event->name, event->id);
    } else if (event) {
        printed.text = QStringLiteral("Veranstaltung %1 (%2): ohne Anmeldung (signin)\n")
                           .arg(event->name, event->id);
    } else if (server) {
        printed.text =
            QStringLiteral("Server %1: Veranstaltungen mit events\n").arg(server->host());
    }
    // Both arms are wrapped in Value so that a missing server or event becomes a JSON null and not
    // a string.
    printed.json = {{"server", server ? Value(str(server->url)) : Value(nullptr)},
                    {"event", event ? Value(str(event->id)) : Value(nullptr)},
                    {"signed_in", signedIn},
                    {"opened", str(screenName(outcome.screen))}};
    co_return printed;
}

// Fetches the server, then the event from it, sets up an EventController with both and submits the
// code through it. The controller's check and submit take no arguments, so the event and the code
// have to be in place before they are called.
QCoro::Task<CliOutput> signin(CliSession* session) {
    session->unlockProfile();
    const QStringList& positional = session->args().positional;
    std::shared_ptr<ApiServer> server = co_await session->serverWithDetails(positional.at(0));
    std::shared_ptr<VotingEvent> event = co_await session->loadEvent(server, positional.at(1));
    EventController controller(session->context());
    controller.initController(server);
    controller.currentEvent = event;
    // An account that exists but is not valid stops the sign-in here, before the code is looked
    // at. With no account, or with a valid one, the command goes on.
    if (auto existing = controller.accountForEvent(*event);
        existing && !existing->isValidAccount()) {
        failWith(CliStatus::kFailed,
                 QStringLiteral("Teilnahmecodes für diese Abstimmung konnten nicht "
                                "entschlüsselt werden"));
    }
    // The code field applies the event's mask to what is typed.
    QString code = positional.at(2);
    const QString& pattern = event->lotCodeRules.pattern;
    if (!pattern.isEmpty()) {
        MaskedInputFormatter formatter(pattern);
        const auto length = int(code.size());
        // Feeds the whole code to the mask as one edit, from an empty field to the full text with
        // both positions at its end. Without a pattern this is skipped and the code goes on as
        // typed.
        code =
            formatter.formatEditUpdate(TextEditingValue{}, TextEditingValue{code, length, length})
                .text;
    }
    controller.lotCodeTextController = code;
    // A code that does not fit is a usage error (status 2), found before the submit is tried; a
    // submit that fails ends with status 1 and the server's answer.
    if (!controller.votingAllowNext()) {
        failWith(CliStatus::kUsage,
                 QStringLiteral("Der Teilnahmecode passt nicht zum Muster ") + pattern);
    }
    const bool signedIn = co_await controller.onEventLotCodeSubmit();
    if (!signedIn) {
        failWith(controller.serverResponse);
    }
    CliOutput printed;
    printed.text = QStringLiteral("Angemeldet: %1 (%2)\n").arg(event->name, event->id);
    printed.json = {{"server", str(server->url)},
                    {"event", str(event->id)},
                    {"name", str(event->name)},
                    {"signed_in", true}};
    co_return printed;
}

// Finds out what was collected by comparing the wallet's event accounts before and after the run,
// as the collector's own call is not asked for a result. The comparison covers the servers in the
// wallet, not just the one named.
QCoro::Task<CliOutput> collect(CliSession* session) {
    session->unlockProfile();
    std::shared_ptr<ApiServer> server =
        co_await session->serverWithDetails(session->args().positional.at(0));
    const std::shared_ptr<Wallet> wallet = session->main()->wallet;
    // Builds one text per account that has an event id. The server's URL is part of it because the
    // same event id could occur on two servers.
    const auto eventIds = [&wallet] {
        QStringList ids;
        for (const auto& entry : wallet->servers) {
            for (const auto& account : *entry->accounts) {
                if (account->eventId) {
                    ids << entry->url + u' ' + *account->eventId;
                }
            }
        }
        return ids;
    };
    // Has to be taken before the collector runs, or new accounts would count as old ones and not
    // be listed.
    const QStringList before = eventIds();
    // Awaited before allowed is asked, so that allowed judges the server and wallet as this check
    // leaves them.
    co_await DepositCollector::checkUsersPubKeyOnServer(server, wallet);
    if (!DepositCollector::allowed(server, wallet)) {
        failWith(CliStatus::kFailed, QStringLiteral("Keine gültige Teilnehmerkennung auf ") +
                                         server->host() + QStringLiteral(" (register)"));
    }
    DepositCollector collector(session->context());
    co_await collector.collect(server, wallet);
    CliOutput printed;
    printed.json = Value::array();
    TextTable table(
        {QStringLiteral("Server"), QStringLiteral("Veranstaltung"), QStringLiteral("Zugang")});
    for (const auto& entry : wallet->servers) {
        for (const auto& account : *entry->accounts) {
            // Keeps what is new: with E1 recorded before and E1 and E2 present now on one server,
            // a single row for E2 remains. Testing eventId first also guards the dereferences that
            // follow.
            if (!account->eventId || before.contains(entry->url + u' ' + *account->eventId)) {
                continue;
            }
            // A wrong-code marker counts as undecryptable even before the account itself is
            // tested. Such accounts are still listed, so the user sees that something new arrived
            // but gives no access.
            const bool valid = !account->isWrongCodeMarker() && account->isValidAccount();
            table.addRow({entry->host(), *account->eventId,
                          valid ? QStringLiteral("ja") : QStringLiteral("nicht entschlüsselbar")});
            printed.json.push_back({{"server", str(entry->url)},
                                    {"event", str(*account->eventId)},
                                    {"account", valid ? "valid" : "undecryptable"}});
        }
    }
    printed.text =
        table.isEmpty() ? QStringLiteral("Keine neuen Teilnahmecodes.\n") : table.render();
    co_return printed;
}

// Needs no request of its own, since the groups come with the server details. Without groups the
// text is a sentence, while the JSON stays an empty array.
QCoro::Task<CliOutput> groups(CliSession* session) {
    session->unlockProfile();
    std::shared_ptr<ApiServer> server =
        co_await session->serverWithDetails(session->args().positional.at(0));
    CliOutput printed;
    printed.json = Value::array();
    TextTable table({QStringLiteral("ID"), QStringLiteral("Name")});
    for (const Group& group : server->groups) {
        table.addRow({group.id, group.name});
        printed.json.push_back({{"id", str(group.id)}, {"name", str(group.name)}});
    }
    printed.text = table.isEmpty() ? QStringLiteral("Keine Gruppen.\n") : table.render();
    co_return printed;
}

// Lists the events of one group or of all the server's groups and leaves filtering to an
// EventController. The rows of the groups land in the same table and the same JSON array, so each
// row names its group.
QCoro::Task<CliOutput> events(CliSession* session) {
    session->unlockProfile();
    const CliArguments& args = session->args();
    std::shared_ptr<ApiServer> server = co_await session->serverWithDetails(args.positional.at(0));
    EventController controller(session->context());
    controller.initController(server);
    // With neither flag the controller keeps its own settings for both filters. With --open alone,
    // open is passed as true and closed as false; with both flags, both are true.
    if (args.open || args.closed) {
        controller.onEventFilterOpen(args.open);
        controller.onEventFilterClosed(args.closed);
    }
    // Set on every run, so leaving out --with-code passes false and does not keep what the
    // controller held.
    controller.onEventFilterWithLotCode(args.withCode);

    std::vector<Group> groups;
    if (args.group) {
        std::optional<Group> chosen = server->getGroupById(*args.group);
        // An unknown id is a usage error, so a mistyped group does not look like one without
        // events.
        if (!chosen) {
            failWith(CliStatus::kUsage, QStringLiteral("Keine solche Gruppe: ") + *args.group);
        }
        groups.push_back(*chosen);
    } else {
        groups = server->groups;
    }
    CliOutput printed;
    printed.json = Value::array();
    TextTable table({QStringLiteral("Gruppe"), QStringLiteral("ID"), QStringLiteral("Name"),
                     QStringLiteral("Datum"), QStringLiteral("Zugang"), QStringLiteral("Offen"),
                     QStringLiteral("Beendet")});
    for (const Group& group : groups) {
        if (args.group) {
            // A group named with --group goes through the controller's own change of group, unlike
            // the listing of all groups below.
            co_await controller.onGroupsChanges(group);
        } else {
            // Listing every group must not change the group remembered for the list.
            controller.selectedGroup = group;
            // Stores the answer where the error check after the branches looks for it, so that one
            // check serves both paths.
            controller.serverResponse = co_await controller.requestEvents(group);
            // Cleared first, since an answer without an EventList would otherwise leave the
            // previous group's events in place. The pointer form of any_cast gives nullptr for
            // another type instead of throwing.
            controller.events.clear();
            if (const auto* list = std::any_cast<EventList>(&controller.serverResponse.result)) {
                controller.events = *list;
            }
        }
        // The first group that fails ends the command. Rows gathered from earlier groups are
        // dropped with it, because the output is not returned until the end.
        if (controller.serverResponse.errorMessage()) {
            failWith(controller.serverResponse);
        }
        // Takes no argument: it works on the group, events and filters that the steps above left
        // in the controller.
        for (const auto& event : controller.activeEventsForGroup()) {
            const auto account = controller.accountForEvent(*event);
            const bool valid = controller.hasValidAccount(*event);
            // Tells three cases apart: a valid account, an account that is not valid, and none at
            // all. The JSON names them valid, invalid and none.
            const QString access = valid     ? QStringLiteral("ja")
                                   : account ? QStringLiteral("ungültig")
                                             : QStringLiteral("nein");
            // With access, 2 new votings of 5 open ones read "neu: 2 (von 5)"; without it the cell
            // gives just the open count, "offen: 5".
            const QString open = valid ? QStringLiteral("neu: %1 (von %2)")
                                             .arg(controller.newVotingsCount(*event))
                                             .arg(event->votingCount.open)
                                       : QStringLiteral("offen: %1").arg(event->votingCount.open);
            // The table shows the day alone, the JSON the ISO form of the date. A missing date is
            // an empty cell here and null there.
            const QString date =
                event->date ? event->date->toString(QStringLiteral("yyyy-MM-dd")) : QString();
            table.addRow({group.name, event->id, event->name, date, access, open,
                          QString::number(event->votingCount.finished)});
            Value row = {{"group", str(group.id)},
                         {"id", str(event->id)},
                         {"name", str(event->name)},
                         {"date", event->date ? Value(str(event->date->toString(Qt::ISODate)))
                                              : Value(nullptr)},
                         {"account", valid     ? "valid"
                                     : account ? "invalid"
                                               : "none"},
                         {"open", event->votingCount.open},
                         {"finished", event->votingCount.finished}};
            // Without a valid account the key is left out and not set to 0, so a reader of the
            // JSON can tell "nothing new" from "not counted".
            if (valid) {
                row["new"] = controller.newVotingsCount(*event);
            }
            printed.json.push_back(row);
        }
    }
    printed.text = table.isEmpty() ? QStringLiteral(
                                         "In dieser Gruppe finden zur Zeit keine Veranstaltungen "
                                         "statt.\n")
                                   : table.render();
    co_return printed;
}

// The profile's event accounts as stored; unlike the home screen's list it
// needs neither the password nor the servers.
QCoro::Task<CliOutput> myEvents(CliSession* session) {
    // Chooses without unlocking, so the accounts are read from this profile and not from
    // main()->wallet, which the other commands here set through unlockProfile. Ends with status 3
    // when no profile can be chosen.
    const CliSession::StoredProfile profile = session->chooseProfile();
    CliOutput printed;
    printed.json = Value::array();
    TextTable table({QStringLiteral("Server"), QStringLiteral("Veranstaltung"),
                     QStringLiteral("Zugang"), QStringLiteral("Abgestimmt")});
    for (const auto& server : profile.wallet->servers) {
        for (const auto& account : *server->accounts) {
            // Accounts of another mode or without an event id are left out; the second test also
            // guards the dereferences of eventId below.
            if (account->mode != Mode::event || !account->eventId) {
                continue;
            }
            const bool valid = account->isValidAccount();
            table.addRow({server->url, *account->eventId,
                          valid ? QStringLiteral("ja") : QStringLiteral("ungültig"),
                          QString::number(account->votings.size())});
            // The table gives the number of recorded votings, the JSON the entries themselves.
            Value voted = Value::array();
            for (const QString& voting : account->votings) {
                voted.push_back(str(voting));
            }
            printed.json.push_back({{"server", str(server->url)},
                                    {"event", str(*account->eventId)},
                                    {"account", valid ? "valid" : "invalid"},
                                    {"voted", voted}});
        }
    }
    printed.text = table.isEmpty() ? QStringLiteral("Keine Veranstaltungen.\n") : table.render();
    co_return printed;
}

}  // namespace

// CliArguments::parse enforces these entries before a command runs. The argument limits are what
// makes the positional.at calls above valid: signin reads indexes 0 to 2 and so sets both limits
// to 3. Change the two together. An option listed here must also be in valueOptions or
// flagOptions, or parse rejects it as unknown before it looks at the command. The entries appear
// in the help in this order.
std::vector<CliCommand> eventCommands() {
    return {
        {.name = QStringLiteral("redeem"),
         .minArguments = 1,
         .maxArguments = 1,
         .options = {},
         .requiredOptions = {},
         .usage = QStringLiteral(
             "  redeem SHORTCODE             einen Teilnahmecode einlösen (wie \"weiter\")\n"),
         .run = &redeem},
        {.name = QStringLiteral("signin"),
         .minArguments = 3,
         .maxArguments = 3,
         .options = {},
         .requiredOptions = {},
         .usage =
             QStringLiteral("  signin SERVER EVENT CODE     bei einer Veranstaltung anmelden (wie "
                            "\"Anmelden\")\n"),
         .run = &signin},
        {.name = QStringLiteral("collect"),
         .minArguments = 1,
         .maxArguments = 1,
         .options = {},
         .requiredOptions = {},
         .usage =
             QStringLiteral("  collect SERVER               hinterlegte Teilnahmecodes abholen\n"),
         .run = &collect},
        {.name = QStringLiteral("groups"),
         .minArguments = 1,
         .maxArguments = 1,
         .options = {},
         .requiredOptions = {},
         .usage = QStringLiteral("  groups SERVER                Gruppen des Servers\n"),
         .run = &groups},
        {.name = QStringLiteral("events"),
         .minArguments = 1,
         .maxArguments = 1,
         .options = {QStringLiteral("--group"), QStringLiteral("--open"),
                     QStringLiteral("--closed"), QStringLiteral("--with-code")},
         .requiredOptions = {},
         .usage = QStringLiteral("  events SERVER [--group ID] [--open] [--closed] [--with-code]   "
                                 "Veranstaltungen\n"),
         .run = &events},
        {.name = QStringLiteral("my-events"),
         .minArguments = 0,
         .maxArguments = 0,
         .options = {},
         .requiredOptions = {},
         .usage = QStringLiteral("  my-events                    meine Veranstaltungen\n"),
         .run = &myEvents},
    };
}
