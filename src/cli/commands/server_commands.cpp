// servers, connect and register.
#include "cli/cli_failure.h"
#include "cli/cli_session.h"
#include "cli/commands/cli_command.h"
#include "cli/text_table.h"
#include "controllers/server_user_manager/server_user_manager_controller.h"
#include "core/objects/api_server.h"
#include "core/objects/error_message.h"
#include "core/objects/wallet.h"
#include "core/services/main_controller.h"

#include <variant>

namespace {

// Shows the offered servers beside those of a profile, connects a profile to a server and
// registers a participant there. Connecting and registering share one path: unlock the profile,
// await serverWithDetails for the given argument, add the server to the wallet and call
// onWalletChanged if that changed something. Listing works without a profile and then ends after
// the offered servers. Results are built as text and JSON side by side.
QCoro::Task<CliOutput> listServers(CliSession* session) {
    const std::vector<std::shared_ptr<ApiServer>> offered =
        co_await ApiServer::createServerListFromAssetUrl();
    CliOutput printed;
    TextTable offeredTable(
        {QStringLiteral("Kurzcode"), QStringLiteral("Host"), QStringLiteral("URL")});
    Value offeredJson = Value::array();
    for (const auto& server : offered) {
        offeredTable.addRow({server->shortCode, server->host(), server->url});
        offeredJson.push_back({{"short_code", str(server->shortCode)},
                               {"host", str(server->host())},
                               {"url", str(server->url)}});
    }
    printed.text = QStringLiteral("Angebotene Server:\n") +
                   (offeredTable.isEmpty() ? QStringLiteral("(keine)\n") : offeredTable.render());
    printed.json["offered"] = offeredJson;
    // Having no profile is no error here: the offered servers are already in the output, and
    // "profile" is set to null so that the key is present in both outcomes.
    const std::optional<CliSession::StoredProfile> profile = session->chooseProfileIfAny();
    if (!profile) {
        printed.json["profile"] = nullptr;
        co_return printed;
    }
    TextTable ownTable({QStringLiteral("Host"), QStringLiteral("URL"), QStringLiteral("Konten")});
    Value ownJson = Value::array();
    for (const auto& server : profile->wallet->servers) {
        ownTable.addRow(
            {server->host(), server->url, QString::number(qsizetype(server->accounts->size()))});
        ownJson.push_back({{"host", str(server->host())},
                           {"url", str(server->url)},
                           {"accounts", server->accounts->size()}});
    }
    // arg() applies to the literal alone, before the table is appended, so a "%1" inside a table
    // cell is not replaced. The parentheses are needed because + binds more tightly than the
    // conditional operator.
    printed.text += QStringLiteral("\nServer des Benutzerprofils %1:\n")
                        .arg(profile->wallet->walletAccount->name) +
                    (ownTable.isEmpty() ? QStringLiteral("(keine)\n") : ownTable.render());
    printed.json["profile"] = {{"id", str(profile->id)},
                               {"name", str(profile->wallet->walletAccount->name)},
                               {"servers", ownJson}};
    co_return printed;
}

// Adds the server to the wallet before checking the key. A failed check is therefore part of the
// report and neither removes the server nor turns the command into a failure.
QCoro::Task<CliOutput> connectServer(CliSession* session) {
    session->unlockProfile();
    std::shared_ptr<ApiServer> server =
        co_await session->serverWithDetails(session->args().positional.at(0));
    MainController* main = session->main();
    // Holding its own shared pointer keeps this wallet alive across the co_await below, even if
    // main->wallet is replaced while the coroutine is suspended.
    const std::shared_ptr<Wallet> wallet = main->wallet;
    // onWalletChanged is called only if addServer() returns true, so connecting again to a server
    // it does not add skips that step.
    if (wallet->addServer(server)) {
        main->onWalletChanged(true);
    }
    const PubKeyCheck check = co_await wallet->walletAccount->checkUsersPubKeyOnServer(server);
    QString keyText;
    Value keyJson;
    // get_if returns a null pointer unless the variant holds that type, so the condition asks
    // whether there is an answer and *valid is the answer itself. A false result thus reaches
    // "ungültig" rather than the next branch.
    if (const bool* valid = std::get_if<bool>(&check)) {
        keyText = *valid ? QStringLiteral("gültig") : QStringLiteral("ungültig");
        keyJson = *valid ? "valid" : "invalid";
    } else if (const ServerResponse* failed = std::get_if<ServerResponse>(&check)) {
        keyText = ErrorMessage(*failed).text;
        // A failed request gives an object with "error", while the other outcomes are plain
        // strings. Readers of "key_check" have to handle both shapes.
        keyJson = {{"error", str(keyText)}};
    } else {
        keyText = QStringLiteral("keine Teilnehmerkennung");
        keyJson = "no_participant_id";
    }
    CliOutput printed;
    TextTable table({QStringLiteral("Feld"), QStringLiteral("Wert")});
    table.addRow({QStringLiteral("URL"), server->url});
    table.addRow({QStringLiteral("Host"), server->host()});
    table.addRow({QStringLiteral("Kurzcode"), server->shortCode});
    table.addRow({QStringLiteral("Gemeinschaft"), server->community});
    table.addRow(
        {QStringLiteral("Registrierung erforderlich"), yesNo(server->registrationRequired())});
    table.addRow({QStringLiteral("Gruppen"), QString::number(qsizetype(server->groups.size()))});
    table.addRow({QStringLiteral("Schlüsselprüfung"), keyText});
    printed.text = table.render();
    // Repeats the table with typed values: the registration flag stays a boolean and the group
    // count a number, where the table has words and digits as text.
    printed.json = {{"url", str(server->url)},
                    {"host", str(server->host())},
                    {"short_code", str(server->shortCode)},
                    {"community", str(server->community)},
                    {"registration_required", server->registrationRequired()},
                    {"groups", server->groups.size()},
                    {"key_check", keyJson}};
    co_return printed;
}

// The order matters: the input is checked before the wallet is touched, and the server is in the
// wallet before the registration is sent.
QCoro::Task<CliOutput> registerIdentity(CliSession* session) {
    session->unlockProfile();
    std::shared_ptr<ApiServer> server =
        co_await session->serverWithDetails(session->args().positional.at(0));
    ServerUserManagerController manager(session->context());
    manager.initController(server);
    // Both options are dereferenced without a test, which relies on their being listed in
    // requiredOptions in the table below.
    manager.participantIdText = *session->args().participantId;
    manager.verificationCodeText = *session->args().code;
    // Refused here, an ID or code that is too short leaves the wallet unchanged and no
    // registration is attempted.
    if (!manager.allowManualRegister()) {
        failWith(CliStatus::kUsage,
                 QStringLiteral("Teilnehmerkennung und Verifizierungscode brauchen je "
                                "mindestens 8 Zeichen"));
    }
    MainController* main = session->main();
    // The server is added ahead of the outcome. If the registration then fails, nothing here takes
    // it out again, so a second attempt finds it in the wallet.
    if (main->wallet->addServer(server)) {
        main->onWalletChanged(true);
    }
    co_await manager.onManualRegistration();
    // The awaited call returns nothing that is used here; success is read from the registered
    // flag. On failure the stored server response is passed on, so the error comes from it and not
    // from a fixed text.
    if (!manager.registered) {
        failWith(manager.serverResponse);
    }
    CliOutput printed;
    printed.text = QStringLiteral("Identität erstellt auf ") + server->host() + u'\n';
    printed.json = {{"server", str(server->url)}, {"registered", true}};
    co_return printed;
}

}  // namespace

// register names its two options twice: options lists what it takes, requiredOptions what must be
// present. Dropping one from the second list would let registerIdentity dereference an empty
// optional. connect and register both need exactly one positional argument, which they read with
// at(0).
std::vector<CliCommand> serverCommands() {
    return {
        {.name = QStringLiteral("servers"),
         .minArguments = 0,
         .maxArguments = 0,
         .options = {},
         .requiredOptions = {},
         .usage = QStringLiteral(
             "  servers                      angebotene Server und die Server des Profils\n"),
         .run = &listServers},
        {.name = QStringLiteral("connect"),
         .minArguments = 1,
         .maxArguments = 1,
         .options = {},
         .requiredOptions = {},
         .usage = QStringLiteral("  connect SERVER               Serverdaten, Registrierung nötig, "
                                 "Schlüsselprüfung\n"),
         .run = &connectServer},
        {.name = QStringLiteral("register"),
         .minArguments = 1,
         .maxArguments = 1,
         .options = {QStringLiteral("--participant-id"), QStringLiteral("--code")},
         .requiredOptions = {QStringLiteral("--participant-id"), QStringLiteral("--code")},
         .usage = QStringLiteral(
             "  register SERVER --participant-id ID --code CODE   manuelle Registrierung\n"),
         .run = &registerIdentity},
    };
}
