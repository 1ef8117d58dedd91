// profile create, list, export, import and delete.
#include "cli/cli_failure.h"
#include "cli/cli_session.h"
#include "cli/commands/cli_command.h"
#include "cli/text_table.h"
#include "controllers/wallet/create_wallet_controller.h"
#include "controllers/wallet/decrypt_wallet_controller.h"
#include "controllers/wallet/export_wallet.h"
#include "controllers/wallet/import_controller.h"
#include "core/objects/wallet.h"
#include "core/services/main_controller.h"
#include "core/utils/constants.h"

#include <QFile>

namespace {

// Carries out the profile subcommands as coroutines that take the session and return a CliOutput
// holding the same result as German text and as JSON. Failures leave through failWith, and the
// lines after it rely on it not returning. Creating and importing drive wallet controllers in a
// fixed order: construct, initController, hand over the input, then act. Exporting and deleting
// call unlockProfile first and then work on the session's MainController, while listing reads the
// stored profiles without that step. The table at the end ties the functions to their command
// names and argument limits.
QString shownTime(const std::optional<ProfileTime>& time) {
    if (!time || !time->isValid()) {
        return QStringLiteral("-");
    }
    // The pattern cuts off the seconds, so 14:07:59 is shown as 14:07.
    return time->toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Makes the same test as shownTime but yields JSON null instead of "-", so a script can tell a
// missing time from a text. A present time is given in ISO form, not in the shortened form of the
// table.
Value jsonTime(const std::optional<ProfileTime>& time) {
    if (!time || !time->isValid()) {
        return nullptr;
    }
    return str(time->toIso());
}

// The result is read from two flags once the controller has run: created means success, neither
// created nor fatalError means that setting up without a password was not agreed to, and
// fatalError means that making the keys failed.
QCoro::Task<CliOutput> profileCreate(CliSession* session) {
    CreateWalletController create(session->context());
    create.initController();
    // at(0) needs an existing element; minArguments = 1 in the entry of this command is what it
    // leans on.
    create.nameText = session->args().positional.at(0);
    // Standard input supplies the password once, so it is copied into repeatText to satisfy the
    // comparison of the two fields. At the terminal both are read separately, which is what
    // catches a typing error.
    if (session->args().passwordStdin) {
        create.passwordText = session->readPassword({});
        create.repeatText = create.passwordText;
    } else {
        create.passwordText = session->readPassword(QStringLiteral("Passwort: "));
        create.repeatText = session->readPassword(QStringLiteral("Passwort wiederholen: "));
    }
    // allowEncrypt() only answers yes or no, so the reason is worked out again here. A name "A"
    // has size 1 and gets the name message; "Al" has size 2, so the refusal is put down to the
    // passwords. A further condition in allowEncrypt() would need its own message here.
    if (!create.allowEncrypt()) {
        failWith(CliStatus::kUsage, create.nameText.size() < 2
                                        ? QStringLiteral("Der Name braucht mindestens 2 Zeichen")
                                        : QStringLiteral("Die Passwörter stimmen nicht überein"));
    }
    co_await create.onClickEncryptKeys();
    // This test has to come before the plain !created test below, which would also match a missing
    // password and report it as a fatal error with kFailed.
    if (!create.created && !create.fatalError) {
        failWith(CliStatus::kUsage, QStringLiteral("Kein Passwort: Benutzerprofil nicht "
                                                   "eingerichtet. Mit --yes dennoch ohne Passwort "
                                                   "einrichten."));
    }
    if (!create.created) {
        failWith(CliStatus::kFailed,
                 QStringLiteral("Fatal Error: Can not create keys\n\n") + create.fatalErrorDetail);
    }
    // The new account is taken from the wallet held by main(), not from the controller. The
    // reference points into that wallet, so the wallet must not be replaced before the output is
    // built.
    const std::shared_ptr<Account>& account = session->main()->wallet->walletAccount;
    CliOutput printed;
    // Passing both values to one arg() call fills the markers in a single pass, so a profile name
    // that itself contains "%2" is printed unchanged.
    printed.text = QStringLiteral("Benutzerprofil eingerichtet: %1 (%2)\n")
                       .arg(account->name, account->walledId());
    printed.json = {{"id", str(account->walledId())},
                    {"name", str(account->name)},
                    {"created", jsonTime(account->dateC)}};
    co_return printed;
}

// Rows keep the order in which storedProfiles() delivers them; nothing is sorted here, so the
// "neueste zuerst" of the usage text depends on that order.
QCoro::Task<CliOutput> profileList(CliSession* session) {
    CliOutput printed;
    // Made an array before the loop so that having no profiles gives an empty list in the JSON.
    printed.json = Value::array();
    TextTable table({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Erstellt"),
                     QStringLiteral("Zuletzt benutzt")});
    for (const CliSession::StoredProfile& profile : session->storedProfiles()) {
        const Account& account = *profile.wallet->walletAccount;
        table.addRow(
            {profile.id, account.name, shownTime(account.dateC), shownTime(account.dateU)});
        printed.json.push_back({{"id", str(profile.id)},
                                {"name", str(account.name)},
                                {"created", jsonTime(account.dateC)},
                                {"last_used", jsonTime(account.dateU)}});
    }
    printed.text = table.isEmpty() ? QStringLiteral("Keine Benutzerprofile.\n") : table.render();
    co_return printed;
}

// Fetches the stored profile text by id and writes it out as UTF-8 without changing it. The
// profile still has to pass unlockProfile() first.
QCoro::Task<CliOutput> profileExport(CliSession* session) {
    MainController* main = session->main();
    const CliSession::StoredProfile profile = session->unlockProfile();
    const std::optional<QString> text = main->getYamlWallet(profile.id);
    if (!text) {
        failWith(CliStatus::kFailed, QStringLiteral("Benutzerprofil nicht gespeichert"));
    }
    // --out wins over the generated name. The argument of value_or is evaluated in either case, so
    // fileName() runs even when --out is given.
    const QString path = session->args().out.value_or(ExportWallet::fileName(session->main()));
    if (!ExportWallet::writeFile(path, text->toUtf8())) {
        failWith(CliStatus::kFailed,
                 QStringLiteral("Datei konnte nicht geschrieben werden: ") + path);
    }
    CliOutput printed;
    printed.text = QStringLiteral("Die Datei wurde gespeichert in: ") + path + u'\n';
    printed.json = {{"id", str(profile.id)}, {"file", str(path)}};
    co_return printed;
}

// Goes from file to text, to a locked wallet, to an unlocked wallet, and only then to storage.
// Stopping at an earlier step, such as a wrong password, means that _onWalletDecrypted is never
// reached.
QCoro::Task<CliOutput> profileImport(CliSession* session) {
    const QString path = session->args().positional.at(0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failWith(CliStatus::kFailed, QStringLiteral("Datei nicht lesbar: ") + path);
    }
    ImportController import(session->context());
    import.initController();
    // Decoding does not fail on a binary file: invalid UTF-8 becomes replacement characters. The
    // null result of readWalletText is therefore what rejects unsuitable content, before a
    // password is asked for.
    std::shared_ptr<Wallet> read = import.readWalletText(QString::fromUtf8(file.readAll()));
    if (!read) {
        failWith(CliStatus::kFailed,
                 import.errorMessage.value_or(QStringLiteral("Wrong wallet file")));
    }
    // The prompt carries the title of the account in the file, so the user knows which password is
    // wanted. One entry is enough here, because decrypting puts it to the test.
    const PwdBytes password = session->readPassword(
        QStringLiteral("Passwort (") + read->walletAccount->title() + QStringLiteral("): "));
    DecryptWalletController unlock(session->context());
    unlock.initController(read);
    std::shared_ptr<Wallet> unlocked = unlock.onClickDecryptWallet(password);
    if (!unlocked) {
        failWith(CliStatus::kNoProfile,
                 unlock.errorText.value_or(QStringLiteral("Passwort falsch")));
    }
    // The import controller that read the text also takes the unlocked wallet, so it has to live
    // until this point.
    if (!import._onWalletDecrypted(unlocked)) {
        failWith(CliStatus::kFailed,
                 QStringLiteral("Benutzerprofil konnte nicht gespeichert werden"));
    }
    const Account& account = *unlocked->walletAccount;
    CliOutput printed;
    printed.text = QStringLiteral("Benutzerprofil importiert: %1 (%2)\n")
                       .arg(account.name, account.walledId());
    printed.json = {{"id", str(account.walledId())}, {"name", str(account.name)}};
    co_return printed;
}

// Unlocks, asks, then deletes. deleteWallet() takes no argument and acts on what the
// MainController holds, so unlockProfile() must have run before it.
QCoro::Task<CliOutput> profileDelete(CliSession* session) {
    const CliSession::StoredProfile profile = session->unlockProfile();
    // Copied before the deletion, because the name is needed in the question and again in the
    // report afterwards.
    const QString name = profile.wallet->walletAccount->name;
    const bool confirmed = co_await session->interaction()->confirm(
        QStringLiteral("Benutzerprofil löschen"),
        QStringLiteral("Soll das Benutzerprofil \"%1\" gelöscht werden?").arg(name),
        QStringLiteral("ja"), QStringLiteral("nein"));
    // A refusal ends with kUsage, which keeps it apart from a deletion that was tried and failed
    // with kFailed.
    if (!confirmed) {
        failWith(CliStatus::kUsage, QStringLiteral("Löschen nicht bestätigt (--yes)"));
    }
    if (!session->main()->deleteWallet()) {
        failWith(CliStatus::kFailed, QStringLiteral("Benutzerprofil konnte nicht gelöscht werden"));
    }
    CliOutput printed;
    printed.text = QStringLiteral("Benutzerprofil gelöscht: %1 (%2)\n").arg(name, profile.id);
    printed.json = {{"id", str(profile.id)}, {"name", str(name)}, {"deleted", true}};
    co_return printed;
}

}  // namespace

// The functions above have internal linkage, so the pointers in this table are how other code
// reaches them. A minimum of 1 belongs to the functions that read positional.at(0), create and
// import; the two must be changed together. Designated initialisers have to follow the order in
// which CliCommand declares its members.
std::vector<CliCommand> profileCommands() {
    return {
        {.name = QStringLiteral("profile create"),
         .minArguments = 1,
         .maxArguments = 1,
         .options = {},
         .requiredOptions = {},
         .usage = QStringLiteral(
             "  profile create NAME          neues Profil (Passwort zweimal am Terminal, mit\n"
             "                               --password-stdin eine Zeile von der "
             "Standardeingabe)\n"),
         .run = &profileCreate},
        {.name = QStringLiteral("profile list"),
         .minArguments = 0,
         .maxArguments = 0,
         .options = {},
         .requiredOptions = {},
         .usage = QStringLiteral(
             "  profile list                 Id, Name, erstellt, zuletzt benutzt; neueste "
             "zuerst\n"),
         .run = &profileList},
        {.name = QStringLiteral("profile export"),
         .minArguments = 0,
         .maxArguments = 0,
         .options = {QStringLiteral("--out")},
         .requiredOptions = {},
         .usage = QStringLiteral(
             "  profile export [--out FILE]  den gespeicherten Profiltext exportieren\n"),
         .run = &profileExport},
        {.name = QStringLiteral("profile import"),
         .minArguments = 1,
         .maxArguments = 1,
         .options = {},
         .requiredOptions = {},
         .usage = QStringLiteral(
             "  profile import FILE          Profiltext lesen, entsperren und speichern\n"),
         .run = &profileImport},
        {.name = QStringLiteral("profile delete"),
         .minArguments = 0,
         .maxArguments = 0,
         .options = {QStringLiteral("--yes")},
         .requiredOptions = {},
         .usage = QStringLiteral("  profile delete [--yes]       das Profil löschen\n"),
         .run = &profileDelete},
    };
}
