#include "cli/cli_app.h"

#include "cli/cli_failure.h"
#include "cli/password_prompt.h"
#include "cli/text_table.h"
#include "controllers/event/event_controller.h"
#include "controllers/home/index_controller.h"
#include "controllers/home/short_code_controller.h"
#include "controllers/server_user_manager/server_user_manager_controller.h"
#include "controllers/voting/voting_controller.h"
#include "controllers/voting/voting_result_controller.h"
#include "controllers/wallet/create_wallet_controller.h"
#include "controllers/wallet/decrypt_wallet_controller.h"
#include "controllers/wallet/import_controller.h"
#include "core/controller/controller_registry.h"
#include "core/controller/main_controller.h"
#include "core/objects/api_server.h"
#include "core/objects/error_message.h"
#include "core/objects/voting_event.h"
#include "core/objects/voting_type.h"
#include "core/objects/wallet.h"
#include "core/storage/record_store.h"
#include "core/utils/constants.h"
#include "core/utils/masked_input_formatter.h"

#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <any>
#include <iostream>

namespace {

std::string str(const QString& text) {
    return text.toStdString();
}

QString yesNo(bool value) {
    return value ? QStringLiteral("ja") : QStringLiteral("nein");
}

QString shownTime(const std::optional<ProfileTime>& time) {
    if (!time || !time->isValid()) {
        return QStringLiteral("-");
    }
    return time->toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

Value jsonTime(const std::optional<ProfileTime>& time) {
    if (!time || !time->isValid()) {
        return nullptr;
    }
    return str(time->toIso());
}

[[noreturn]] void failWith(int code, const QString& text) {
    throw CliFailure{code, text};
}

[[noreturn]] void failWith(ServerResponse response) {
    failWith(CliApp::kFailed, ErrorMessage(std::move(response)).text);
}

bool isPast(const Voting& voting) {
    return voting.status == QStringLiteral("closed") || voting.status == QStringLiteral("finished");
}

// The name of a vote value on the terminal.
QString voteName(const Voting& voting, qint64 vote) {
    if (vote == VotingResult::kAbstention) {
        return QStringLiteral("abstain");
    }
    if (voting.type == QStringLiteral("yes-no-rating")) {
        return vote == 1 ? QStringLiteral("yes") : QStringLiteral("no");
    }
    if (voting.type == QStringLiteral("single-choice") ||
        VotingType::isMultipleChoice(voting.type)) {
        return QStringLiteral("x");
    }
    return QString::number(vote);
}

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
    if (parts.isEmpty()) {
        return QStringLiteral("keine Kommentare");
    }
    if (rules.maxLength >= 0) {
        parts << QStringLiteral("höchstens %1 Zeichen").arg(rules.maxLength);
    }
    if (rules.mandateType == 1) {
        parts << QStringLiteral("Kommentar je Option erwünscht");
    } else if (rules.mandateType == 2) {
        QStringList values;
        for (qint64 value : rules.mandateValues) {
            values << voteName(voting, value);
        }
        parts << QStringLiteral("Kommentar erwünscht bei ") + values.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral("; "));
}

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

}  // namespace

CliApp::CliApp(CliArguments arguments) : args_(std::move(arguments)) {
    const bool mayPrompt = !args_.passwordStdin && PasswordPrompt::stdinIsTerminal();
    interaction_ = std::make_unique<TerminalInteraction>(args_.yes, mayPrompt);
    Interaction::setCurrent(interaction_.get());
}

CliApp::~CliApp() {
    if (Interaction::current() == interaction_.get()) {
        Interaction::setCurrent(nullptr);
    }
}

QCoro::Task<int> CliApp::run() {
    if (args_.dataDir) {
        qputenv("TRELVO_DATA_DIR", args_.dataDir->toUtf8());
    }
    RecordStore::setDefaultFolder(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    main_ = ControllerRegistry::instance().put(std::make_unique<MainController>(), true);
    co_await main_->initController();
    if (main_->storeOpenFailed) {
        std::cerr << main_->storeFailureText().toStdString() << std::endl;
        co_return kFailed;
    }
    int status = kOk;
    try {
        const Printed printed = co_await _dispatch();
        if (args_.json) {
            std::cout << printed.json.dump(2) << std::endl;
        } else {
            std::cout << printed.text.toStdString() << std::flush;
        }
    } catch (const CliFailure& failure) {
        std::cerr << failure.text.toStdString() << std::endl;
        if (args_.json) {
            std::cout << Value{{"error", str(failure.text)}, {"exit_status", failure.code}}.dump(2)
                      << std::endl;
        }
        status = failure.code;
    } catch (const std::exception& exception) {
        std::cerr << exception.what() << std::endl;
        status = kFailed;
    }
    main_->lockFileDelete();
    co_return status;
}

QCoro::Task<CliApp::Printed> CliApp::_dispatch() {
    const QString& command = args_.command;
    if (command == QStringLiteral("profile create")) {
        co_return co_await _profileCreate();
    }
    if (command == QStringLiteral("profile list")) {
        co_return _profileList();
    }
    if (command == QStringLiteral("profile export")) {
        co_return co_await _profileExport();
    }
    if (command == QStringLiteral("profile import")) {
        co_return co_await _profileImport();
    }
    if (command == QStringLiteral("profile delete")) {
        co_return co_await _profileDelete();
    }
    if (command == QStringLiteral("servers")) {
        co_return co_await _servers();
    }
    if (command == QStringLiteral("connect")) {
        co_return co_await _connect();
    }
    if (command == QStringLiteral("register")) {
        co_return co_await _register();
    }
    if (command == QStringLiteral("signin")) {
        co_return co_await _signin();
    }
    if (command == QStringLiteral("redeem")) {
        co_return co_await _redeem();
    }
    if (command == QStringLiteral("collect")) {
        co_return co_await _collect();
    }
    if (command == QStringLiteral("groups")) {
        co_return co_await _groups();
    }
    if (command == QStringLiteral("events")) {
        co_return co_await _events();
    }
    if (command == QStringLiteral("my-events")) {
        co_return _myEvents();
    }
    if (command == QStringLiteral("votings")) {
        co_return co_await _votings();
    }
    if (command == QStringLiteral("show")) {
        co_return co_await _show();
    }
    if (command == QStringLiteral("vote")) {
        co_return co_await _vote();
    }
    co_return co_await _results();
}

// ---------------------------------------------------------------------------
// Profiles

std::vector<CliApp::StoredProfile> CliApp::_storedProfiles() const {
    std::vector<StoredProfile> byKey;
    if (main_->walletsBox) {
        for (const StoreKey& key : main_->walletsBox->keys()) {
            const QString* id = std::get_if<QString>(&key);
            if (id == nullptr) {
                continue;
            }
            if (const std::optional<QString> text = main_->getYamlWallet(*id)) {
                if (std::shared_ptr<Wallet> read = Wallet::fromYaml(*text)) {
                    byKey.push_back({*id, std::move(read)});
                }
            }
        }
    }
    // The order is the store's (latest change first); a stored text reads
    // back to itself, which ties each ordered profile to its key.
    std::vector<StoredProfile> ordered;
    for (const std::shared_ptr<Wallet>& wallet : main_->walletsInBox()) {
        const QString text = wallet->toYaml();
        for (StoredProfile& stored : byKey) {
            if (stored.wallet && main_->getYamlWallet(stored.id) == text) {
                ordered.push_back({stored.id, wallet});
                stored.wallet.reset();
                break;
            }
        }
    }
    // A text that did not read back to itself still names a stored profile.
    for (StoredProfile& stored : byKey) {
        if (stored.wallet) {
            ordered.push_back(std::move(stored));
        }
    }
    return ordered;
}

std::optional<CliApp::StoredProfile> CliApp::_chooseProfileIfAny() const {
    const std::vector<StoredProfile> stored = _storedProfiles();
    if (args_.profile) {
        for (const StoredProfile& profile : stored) {
            if (profile.id == *args_.profile ||
                profile.wallet->walletAccount->name == *args_.profile) {
                return profile;
            }
        }
        failWith(kNoProfile, QStringLiteral("Kein Benutzerprofil ") + *args_.profile);
    }
    if (stored.empty()) {
        return std::nullopt;
    }
    if (stored.size() == 1) {
        return stored.front();
    }
    const StoreValue last =
        main_->appBox ? main_->appBox->getValue(AppBoxEnum::lastWallet, {}) : StoreValue{};
    if (const QString* lastId = std::get_if<QString>(&last)) {
        for (const StoredProfile& profile : stored) {
            if (profile.id == *lastId) {
                return profile;
            }
        }
    }
    failWith(kNoProfile,
             QStringLiteral("Mehrere Benutzerprofile: bitte mit --profile ID|NAME wählen"));
}

CliApp::StoredProfile CliApp::_chooseProfile() const {
    std::optional<StoredProfile> chosen = _chooseProfileIfAny();
    if (!chosen) {
        failWith(kNoProfile, QStringLiteral("Kein Benutzerprofil vorhanden (profile create NAME)"));
    }
    return *chosen;
}

PwdBytes CliApp::_readPassword(const QString& prompt) const {
    std::optional<PwdBytes> password;
    if (args_.passwordStdin) {
        password = PasswordPrompt::readLine();
    } else if (PasswordPrompt::stdinIsTerminal()) {
        password = PasswordPrompt::readHidden(prompt);
    } else {
        failWith(kUsage, QStringLiteral("Kein Terminal für die Passworteingabe: --password-stdin "
                                        "verwenden"));
    }
    if (!password) {
        failWith(kUsage, QStringLiteral("Kein Passwort gelesen"));
    }
    return std::move(*password);
}

CliApp::StoredProfile CliApp::_unlockProfile() {
    StoredProfile profile = _chooseProfile();
    const PwdBytes password =
        _readPassword(QStringLiteral("Passwort (") + profile.wallet->walletAccount->title() +
                      QStringLiteral("): "));
    DecryptWalletController unlock;
    unlock.initController(profile.wallet);
    std::shared_ptr<Wallet> unlocked = unlock.onClickDecryptWallet(password);
    if (!unlocked) {
        failWith(kNoProfile, unlock.errorText.value_or(QStringLiteral("Passwort falsch")));
    }
    if (!main_->onWalletDecrypted(unlocked)) {
        failWith(kFailed, QStringLiteral("Benutzerprofil konnte nicht gespeichert werden"));
    }
    return profile;
}

QCoro::Task<CliApp::Printed> CliApp::_profileCreate() {
    CreateWalletController create;
    create.initController();
    create.nameText = args_.positional.at(0);
    if (args_.passwordStdin) {
        create.passwordText = _readPassword({});
        create.repeatText = create.passwordText;
    } else {
        create.passwordText = _readPassword(QStringLiteral("Passwort: "));
        create.repeatText = _readPassword(QStringLiteral("Passwort wiederholen: "));
    }
    if (!create.allowEncrypt()) {
        failWith(kUsage, create.nameText.size() < 2
                             ? QStringLiteral("Der Name braucht mindestens 2 Zeichen")
                             : QStringLiteral("Die Passwörter stimmen nicht überein"));
    }
    co_await create.onClickEncryptKeys();
    if (!create.created) {
        failWith(kFailed,
                 QStringLiteral("Fatal Error: Can not create keys\n\n") + create.fatalErrorDetail);
    }
    const std::shared_ptr<Account>& account = main_->wallet->walletAccount;
    Printed printed;
    printed.text = QStringLiteral("Benutzerprofil eingerichtet: %1 (%2)\n")
                       .arg(account->name, account->walledId());
    printed.json = {{"id", str(account->walledId())},
                    {"name", str(account->name)},
                    {"created", jsonTime(account->dateC)}};
    co_return printed;
}

CliApp::Printed CliApp::_profileList() {
    Printed printed;
    printed.json = Value::array();
    TextTable table({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Erstellt"),
                     QStringLiteral("Zuletzt benutzt")});
    for (const StoredProfile& profile : _storedProfiles()) {
        const Account& account = *profile.wallet->walletAccount;
        table.addRow(
            {profile.id, account.name, shownTime(account.dateC), shownTime(account.dateU)});
        printed.json.push_back({{"id", str(profile.id)},
                                {"name", str(account.name)},
                                {"created", jsonTime(account.dateC)},
                                {"last_used", jsonTime(account.dateU)}});
    }
    printed.text = table.isEmpty() ? QStringLiteral("Keine Benutzerprofile.\n") : table.render();
    return printed;
}

QCoro::Task<CliApp::Printed> CliApp::_profileExport() {
    const StoredProfile profile = _unlockProfile();
    const std::optional<QString> text = main_->getYamlWallet(profile.id);
    if (!text) {
        failWith(kFailed, QStringLiteral("Benutzerprofil nicht gespeichert"));
    }
    const QString path = args_.out.value_or(Constants::fileNameRegExp(main_->walletFileName()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text->toUtf8()) < 0 || !file.commit()) {
        failWith(kFailed, QStringLiteral("Datei konnte nicht geschrieben werden: ") + path);
    }
    Printed printed;
    printed.text = QStringLiteral("Die Datei wurde gespeichert in: ") + path + u'\n';
    printed.json = {{"id", str(profile.id)}, {"file", str(path)}};
    co_return printed;
}

QCoro::Task<CliApp::Printed> CliApp::_profileImport() {
    const QString path = args_.positional.at(0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failWith(kFailed, QStringLiteral("Datei nicht lesbar: ") + path);
    }
    ImportController import;
    import.initController();
    std::shared_ptr<Wallet> read = import.readWalletText(QString::fromUtf8(file.readAll()));
    if (!read) {
        failWith(kFailed, import.errorMessage.value_or(QStringLiteral("Wrong wallet file")));
    }
    const PwdBytes password = _readPassword(QStringLiteral("Passwort (") +
                                            read->walletAccount->title() + QStringLiteral("): "));
    DecryptWalletController unlock;
    unlock.initController(read);
    std::shared_ptr<Wallet> unlocked = unlock.onClickDecryptWallet(password);
    if (!unlocked) {
        failWith(kNoProfile, unlock.errorText.value_or(QStringLiteral("Passwort falsch")));
    }
    if (!import._onWalletDecrypted(unlocked)) {
        failWith(kFailed, QStringLiteral("Benutzerprofil konnte nicht gespeichert werden"));
    }
    const Account& account = *unlocked->walletAccount;
    Printed printed;
    printed.text = QStringLiteral("Benutzerprofil importiert: %1 (%2)\n")
                       .arg(account.name, account.walledId());
    printed.json = {{"id", str(account.walledId())}, {"name", str(account.name)}};
    co_return printed;
}

QCoro::Task<CliApp::Printed> CliApp::_profileDelete() {
    const StoredProfile profile = _unlockProfile();
    const QString name = profile.wallet->walletAccount->name;
    const bool confirmed = co_await interaction_->confirm(
        QStringLiteral("Benutzerprofil löschen"),
        QStringLiteral("Soll das Benutzerprofil \"%1\" gelöscht werden?").arg(name),
        QStringLiteral("ja"), QStringLiteral("nein"));
    if (!confirmed) {
        failWith(kUsage, QStringLiteral("Löschen nicht bestätigt (--yes)"));
    }
    if (!main_->deleteWallet()) {
        failWith(kFailed, QStringLiteral("Benutzerprofil konnte nicht gelöscht werden"));
    }
    Printed printed;
    printed.text = QStringLiteral("Benutzerprofil gelöscht: %1 (%2)\n").arg(name, profile.id);
    printed.json = {{"id", str(profile.id)}, {"name", str(name)}, {"deleted", true}};
    co_return printed;
}

// ---------------------------------------------------------------------------
// Servers

QCoro::Task<std::shared_ptr<ApiServer>> CliApp::_resolveServer(QString text) {
    const bool isUrl = text.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
                       text.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive);
    std::shared_ptr<ApiServer> found;
    if (isUrl) {
        found = std::make_shared<ApiServer>(text);
    } else {
        const QString name = text.toLower();
        const std::vector<std::shared_ptr<ApiServer>> offered =
            co_await ApiServer::createServerListFromAssetUrl();
        for (const auto& entry : offered) {
            if (entry->shortCode.toLower() == name) {
                found = entry;
                break;
            }
        }
        if (!found) {
            for (const auto& entry : offered) {
                if (entry->host() == name) {
                    found = entry;
                    break;
                }
            }
        }
        if (!found) {
            failWith(kFailed, QStringLiteral("Invalid Shortcode. Could not determine Server"));
        }
    }
    // The profile's own entry carries its accounts, however the server was named;
    // their participant ids are only usable once decrypted.
    if (const std::shared_ptr<Wallet> wallet = main_->wallet) {
        if (auto known = wallet->getServerByUrl(found->url)) {
            known->loadAccountsFromWallet(MainController::currentWallet());
            if (known->shortCode.isEmpty()) {
                known->shortCode = found->shortCode;
            }
            co_return known;
        }
    }
    co_return found;
}

QCoro::Task<std::shared_ptr<ApiServer>> CliApp::_serverWithDetails(QString text) {
    std::shared_ptr<ApiServer> server = co_await _resolveServer(text);
    const std::shared_ptr<Account> account = main_->wallet ? main_->wallet->walletAccount : nullptr;
    ServerResponse response = co_await server->requestServerDetails(account);
    if (!response.isOk(QStringLiteral("trelvo-cli"))) {
        failWith(std::move(response));
    }
    co_return server;
}

QCoro::Task<CliApp::Printed> CliApp::_servers() {
    const std::vector<std::shared_ptr<ApiServer>> offered =
        co_await ApiServer::createServerListFromAssetUrl();
    Printed printed;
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
    const std::optional<StoredProfile> profile = _chooseProfileIfAny();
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
    printed.text += QStringLiteral("\nServer des Benutzerprofils %1:\n")
                        .arg(profile->wallet->walletAccount->name) +
                    (ownTable.isEmpty() ? QStringLiteral("(keine)\n") : ownTable.render());
    printed.json["profile"] = {{"id", str(profile->id)},
                               {"name", str(profile->wallet->walletAccount->name)},
                               {"servers", ownJson}};
    co_return printed;
}

QCoro::Task<CliApp::Printed> CliApp::_connect() {
    _unlockProfile();
    std::shared_ptr<ApiServer> server = co_await _serverWithDetails(args_.positional.at(0));
    const std::shared_ptr<Wallet> wallet = main_->wallet;
    if (wallet->addServer(server)) {
        main_->onWalletChanged(true);
    }
    const PubKeyCheck check = co_await wallet->walletAccount->checkUsersPubKeyOnServer(server);
    QString keyText;
    Value keyJson;
    if (const bool* valid = std::get_if<bool>(&check)) {
        keyText = *valid ? QStringLiteral("gültig") : QStringLiteral("ungültig");
        keyJson = *valid ? "valid" : "invalid";
    } else if (const ServerResponse* failed = std::get_if<ServerResponse>(&check)) {
        keyText = ErrorMessage(*failed).text;
        keyJson = {{"error", str(keyText)}};
    } else {
        keyText = QStringLiteral("keine Teilnehmerkennung");
        keyJson = "no_participant_id";
    }
    Printed printed;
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
    printed.json = {{"url", str(server->url)},
                    {"host", str(server->host())},
                    {"short_code", str(server->shortCode)},
                    {"community", str(server->community)},
                    {"registration_required", server->registrationRequired()},
                    {"groups", server->groups.size()},
                    {"key_check", keyJson}};
    co_return printed;
}

QCoro::Task<CliApp::Printed> CliApp::_register() {
    _unlockProfile();
    std::shared_ptr<ApiServer> server = co_await _serverWithDetails(args_.positional.at(0));
    ServerUserManagerController manager;
    manager.initController(server);
    manager.participantIdText = *args_.participantId;
    manager.verificationCodeText = *args_.code;
    if (!manager.allowManualRegister()) {
        failWith(kUsage, QStringLiteral("Teilnehmerkennung und Verifizierungscode brauchen je "
                                        "mindestens 8 Zeichen"));
    }
    if (main_->wallet->addServer(server)) {
        main_->onWalletChanged(true);
    }
    co_await manager.onManualRegistration();
    if (!manager.registered) {
        failWith(manager.serverResponse);
    }
    Printed printed;
    printed.text = QStringLiteral("Identität erstellt auf ") + server->host() + u'\n';
    printed.json = {{"server", str(server->url)}, {"registered", true}};
    co_return printed;
}

// ---------------------------------------------------------------------------
// Events

QCoro::Task<std::shared_ptr<VotingEvent>> CliApp::_loadEvent(std::shared_ptr<ApiServer> server,
                                                             QString name) {
    // An id names the event directly; a reference (the event part of a short
    // code) is quoted with its "#", as the short code entry does.
    QString id = name;
    if (!name.contains(u'/')) {
        id = QStringLiteral("'") + (name.startsWith(u'#') ? name : u'#' + name) +
             QStringLiteral("'");
    }
    auto event = std::make_shared<VotingEvent>(id);
    ServerResponse response =
        co_await event->sEventDetailsRequest(server, main_->wallet->walletAccount);
    if (!response.isOk(QStringLiteral("trelvo-cli"))) {
        failWith(std::move(response));
    }
    co_return event;
}

QCoro::Task<std::shared_ptr<VotingEvent>> CliApp::_loadVotings(std::shared_ptr<ApiServer> server,
                                                               QString name) {
    std::shared_ptr<VotingEvent> event = co_await _loadEvent(server, name);
    const std::shared_ptr<Account> account = main_->wallet->accountForEvent(*server, event->id);
    ServerResponse response = co_await event->sVotingListRequest(server, account);
    if (!response.isOk(QStringLiteral("trelvo-cli"))) {
        failWith(std::move(response));
    }
    co_return event;
}

QCoro::Task<CliApp::Printed> CliApp::_signin() {
    _unlockProfile();
    std::shared_ptr<ApiServer> server = co_await _serverWithDetails(args_.positional.at(0));
    std::shared_ptr<VotingEvent> event = co_await _loadEvent(server, args_.positional.at(1));
    EventController controller;
    controller.initController(server);
    controller.currentEvent = event;
    if (auto existing = controller.accountForEvent(*event);
        existing && !existing->isValidAccount()) {
        failWith(kFailed, QStringLiteral("Teilnahmecodes für diese Abstimmung konnten nicht "
                                         "entschlüsselt werden"));
    }
    // The code field applies the event's mask to what is typed.
    QString code = args_.positional.at(2);
    const QString& pattern = event->lotCodeRules.pattern;
    if (!pattern.isEmpty()) {
        MaskedInputFormatter formatter(pattern);
        const auto length = int(code.size());
        code =
            formatter.formatEditUpdate(TextEditingValue{}, TextEditingValue{code, length, length})
                .text;
    }
    controller.lotCodeTextController = code;
    if (!controller.votingAllowNext()) {
        failWith(kUsage, QStringLiteral("Der Teilnahmecode passt nicht zum Muster ") + pattern);
    }
    const bool signedIn = co_await controller.onEventLotCodeSubmit();
    if (!signedIn) {
        failWith(controller.serverResponse);
    }
    Printed printed;
    printed.text = QStringLiteral("Angemeldet: %1 (%2)\n").arg(event->name, event->id);
    printed.json = {{"server", str(server->url)},
                    {"event", str(event->id)},
                    {"name", str(event->name)},
                    {"signed_in", true}};
    co_return printed;
}

QCoro::Task<CliApp::Printed> CliApp::_redeem() {
    _unlockProfile();
    IndexController index(interaction_.get());
    index.initController();
    ShortCodeController* codes = index.shortCodeController();
    if (codes == nullptr) {
        failWith(kFailed, QStringLiteral("Kein Codefeld verfügbar"));
    }
    codes->shortCodeTextController = args_.positional.at(0);
    interaction_->lastPage.clear();
    co_await index.onShortCodeSubmit();
    if (index.errorMessage) {
        failWith(kFailed, index.errorMessage->text);
    }
    const std::shared_ptr<ApiServer> server = codes->currentServer;
    const std::shared_ptr<VotingEvent> event = codes->event;
    const QString& page = interaction_->lastPage;
    Printed printed;
    if (page == QStringLiteral("VotingListPage") && event) {
        printed.text = QStringLiteral("Angemeldet: %1 (%2)\n").arg(event->name, event->id);
    } else if (event) {
        printed.text = QStringLiteral("Veranstaltung %1 (%2): ohne Anmeldung (signin)\n")
                           .arg(event->name, event->id);
    } else if (server) {
        printed.text =
            QStringLiteral("Server %1: Veranstaltungen mit events\n").arg(server->host());
    }
    printed.json = {{"server", server ? Value(str(server->url)) : Value(nullptr)},
                    {"event", event ? Value(str(event->id)) : Value(nullptr)},
                    {"signed_in", page == QStringLiteral("VotingListPage")},
                    {"opened", str(page)}};
    co_return printed;
}

QCoro::Task<CliApp::Printed> CliApp::_collect() {
    _unlockProfile();
    std::shared_ptr<ApiServer> server = co_await _serverWithDetails(args_.positional.at(0));
    const std::shared_ptr<Wallet> wallet = main_->wallet;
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
    const QStringList before = eventIds();
    IndexController index(interaction_.get());
    index.setApiServer(server);
    co_await index._checkUsersPubKeyOnServer();
    if (!index.allowCheckForNewKeys()) {
        failWith(kFailed, QStringLiteral("Keine gültige Teilnehmerkennung auf ") + server->host() +
                              QStringLiteral(" (register)"));
    }
    co_await index.checkForNewKeys();
    if (index.errorMessage) {
        failWith(kFailed, index.errorMessage->text);
    }
    Printed printed;
    printed.json = Value::array();
    TextTable table(
        {QStringLiteral("Server"), QStringLiteral("Veranstaltung"), QStringLiteral("Zugang")});
    for (const auto& entry : wallet->servers) {
        for (const auto& account : *entry->accounts) {
            if (!account->eventId || before.contains(entry->url + u' ' + *account->eventId)) {
                continue;
            }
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

QCoro::Task<CliApp::Printed> CliApp::_groups() {
    _unlockProfile();
    std::shared_ptr<ApiServer> server = co_await _serverWithDetails(args_.positional.at(0));
    Printed printed;
    printed.json = Value::array();
    TextTable table({QStringLiteral("ID"), QStringLiteral("Name")});
    for (const Group& group : server->groups) {
        table.addRow({group.id, group.name});
        printed.json.push_back({{"id", str(group.id)}, {"name", str(group.name)}});
    }
    printed.text = table.isEmpty() ? QStringLiteral("Keine Gruppen.\n") : table.render();
    co_return printed;
}

QCoro::Task<CliApp::Printed> CliApp::_events() {
    _unlockProfile();
    std::shared_ptr<ApiServer> server = co_await _serverWithDetails(args_.positional.at(0));
    EventController controller;
    controller.initController(server);
    if (args_.open || args_.closed) {
        controller.onEventFilterOpen(args_.open);
        controller.onEventFilterClosed(args_.closed);
    }
    controller.onEventFilterWithLotCode(args_.withCode);

    std::vector<Group> groups;
    if (args_.group) {
        std::optional<Group> chosen = server->getGroupById(*args_.group);
        if (!chosen) {
            failWith(kUsage, QStringLiteral("Keine solche Gruppe: ") + *args_.group);
        }
        groups.push_back(*chosen);
    } else {
        groups = server->groups;
    }
    Printed printed;
    printed.json = Value::array();
    TextTable table({QStringLiteral("Gruppe"), QStringLiteral("ID"), QStringLiteral("Name"),
                     QStringLiteral("Datum"), QStringLiteral("Zugang"), QStringLiteral("Offen"),
                     QStringLiteral("Beendet")});
    for (const Group& group : groups) {
        if (args_.group) {
            co_await controller.onGroupsChanges(group);
        } else {
            // Listing every group must not change the group remembered for the list.
            controller.selectedGroup = group;
            controller.serverResponse = co_await controller.requestEvents(group);
            controller.events.clear();
            if (const auto* list = std::any_cast<EventList>(&controller.serverResponse.result)) {
                controller.events = *list;
            }
        }
        if (controller.serverResponse.errorMessage()) {
            failWith(controller.serverResponse);
        }
        for (const auto& event : controller.activeEventsForGroup()) {
            const auto account = controller.accountForEvent(*event);
            const bool valid = controller.hasValidAccount(*event);
            const QString access = valid     ? QStringLiteral("ja")
                                   : account ? QStringLiteral("ungültig")
                                             : QStringLiteral("nein");
            const QString open = valid ? QStringLiteral("neu: %1 (von %2)")
                                             .arg(controller.newVotingsCount(*event))
                                             .arg(event->votingCount.open)
                                       : QStringLiteral("offen: %1").arg(event->votingCount.open);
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

CliApp::Printed CliApp::_myEvents() {
    const StoredProfile profile = _chooseProfile();
    Printed printed;
    printed.json = Value::array();
    TextTable table({QStringLiteral("Server"), QStringLiteral("Veranstaltung"),
                     QStringLiteral("Zugang"), QStringLiteral("Abgestimmt")});
    for (const auto& server : profile.wallet->servers) {
        for (const auto& account : *server->accounts) {
            if (account->mode != Mode::event || !account->eventId) {
                continue;
            }
            const bool valid = account->isValidAccount();
            table.addRow({server->url, *account->eventId,
                          valid ? QStringLiteral("ja") : QStringLiteral("ungültig"),
                          QString::number(account->votings.size())});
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
    return printed;
}

// ---------------------------------------------------------------------------
// Votings

QCoro::Task<CliApp::Printed> CliApp::_votings() {
    _unlockProfile();
    std::shared_ptr<ApiServer> server = co_await _serverWithDetails(args_.positional.at(0));
    std::shared_ptr<VotingEvent> event = co_await _loadVotings(server, args_.positional.at(1));
    const std::shared_ptr<Account> account = main_->wallet->accountForEvent(*server, event->id);
    Printed printed;
    Value active = Value::array();
    Value past = Value::array();
    TextTable activeTable({QStringLiteral("ID"), QStringLiteral("Titel"), QStringLiteral("Typ"),
                           QStringLiteral("Status"), QStringLiteral("Abgestimmt")});
    TextTable pastTable({QStringLiteral("ID"), QStringLiteral("Titel"), QStringLiteral("Typ"),
                         QStringLiteral("Status"), QStringLiteral("Abgestimmt")});
    for (const auto& voting : event->votings) {
        const bool voted = account && account->isVoted(*voting);
        const QStringList row = {voting->id, voting->title, voting->type, voting->status,
                                 voted ? QStringLiteral("✓") : QString()};
        const Value json = {{"id", str(voting->id)},
                            {"title", str(voting->title)},
                            {"type", str(voting->type)},
                            {"status", str(voting->status)},
                            {"voted", voted}};
        if (isPast(*voting)) {
            pastTable.addRow(row);
            past.push_back(json);
        } else {
            activeTable.addRow(row);
            active.push_back(json);
        }
    }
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

namespace {

std::shared_ptr<Voting> findVoting(const VotingEvent& event, const QString& id) {
    for (const auto& voting : event.votings) {
        if (voting->id == id) {
            return voting;
        }
    }
    failWith(CliApp::kFailed, QStringLiteral("Keine solche Abstimmung: ") + id);
}

std::shared_ptr<VotingOption> findOption(const Voting& voting, const QString& id) {
    for (const auto& option : voting.options) {
        if (option->id == id) {
            return option;
        }
    }
    failWith(CliApp::kUsage, QStringLiteral("Keine solche Option: ") + id);
}

}  // namespace

QCoro::Task<CliApp::Printed> CliApp::_show() {
    _unlockProfile();
    std::shared_ptr<ApiServer> server = co_await _serverWithDetails(args_.positional.at(0));
    std::shared_ptr<VotingEvent> event = co_await _loadVotings(server, args_.positional.at(1));
    std::shared_ptr<Voting> voting = findVoting(*event, args_.positional.at(2));
    const std::shared_ptr<Account> account = main_->wallet->accountForEvent(*server, event->id);
    VotingController controller;
    controller.initController(server, account, voting, event);

    QStringList values;
    Value valuesJson = Value::array();
    for (qint64 value : controller.offeredValues()) {
        values << voteName(*voting, value);
        valuesJson.push_back(str(voteName(*voting, value)));
    }
    if (values.isEmpty()) {
        values << QStringLiteral("x");
        valuesJson.push_back("x");
    }
    const bool voted = account && account->isVoted(*voting);
    Printed printed;
    TextTable head({QStringLiteral("Feld"), QStringLiteral("Wert")});
    head.addRow({QStringLiteral("Titel"), voting->title});
    head.addRow({QStringLiteral("Typ"), voting->type});
    head.addRow({QStringLiteral("Status"), voting->status});
    if (!voting->clientData.shortDescription.isEmpty()) {
        head.addRow({QStringLiteral("Kurzbeschreibung"), voting->clientData.shortDescription});
    }
    head.addRow({QStringLiteral("Stimmen"), QString::number(controller.requestedVotesCount())});
    head.addRow({QStringLiteral("Werte"), values.join(QStringLiteral(", "))});
    head.addRow({QStringLiteral("Kommentare"), commentRulesText(*voting)});
    head.addRow({QStringLiteral("Abgestimmt"), yesNo(voted)});
    TextTable options({QStringLiteral("Option"), QStringLiteral("Name"),
                       QStringLiteral("Beschreibung"), QStringLiteral("Meine Stimme")});
    Value optionsJson = Value::array();
    for (const auto& option : voting->options) {
        const QString mine = option->vote ? voteName(*voting, *option->vote) : QString();
        options.addRow({option->id, option->name, option->clientData.shortDescription, mine});
        optionsJson.push_back({{"id", str(option->id)},
                               {"name", str(option->name)},
                               {"short_description", str(option->clientData.shortDescription)},
                               {"vote", option->vote ? Value(*option->vote) : Value(nullptr)}});
    }
    printed.text = head.render() + u'\n' + options.render();
    if (!voting->clientData.description.isEmpty()) {
        printed.text += u'\n' + voting->clientData.description.trimmed() + u'\n';
    }
    printed.json = {{"id", str(voting->id)},
                    {"title", str(voting->title)},
                    {"type", str(voting->type)},
                    {"status", str(voting->status)},
                    {"description", str(voting->clientData.description)},
                    {"requested_votes", controller.requestedVotesCount()},
                    {"values", valuesJson},
                    {"comment_rules", commentRulesJson(*voting)},
                    {"voted", voted},
                    {"options", optionsJson}};
    co_return printed;
}

QCoro::Task<CliApp::Printed> CliApp::_vote() {
    _unlockProfile();
    std::shared_ptr<ApiServer> server = co_await _serverWithDetails(args_.positional.at(0));
    std::shared_ptr<VotingEvent> event = co_await _loadVotings(server, args_.positional.at(1));
    std::shared_ptr<Voting> voting = findVoting(*event, args_.positional.at(2));
    const std::shared_ptr<Account> account = main_->wallet->accountForEvent(*server, event->id);
    if (!account) {
        failWith(kUsage, QStringLiteral("Ohne Anmeldung ist Abstimmen nicht möglich (signin)"));
    }
    if (isPast(*voting)) {
        failWith(kFailed,
                 QStringLiteral("Die Abstimmung ist nicht mehr offen (") + voting->status + u')');
    }
    VotingController controller;
    controller.initController(server, account, voting, event);
    const bool choice = voting->type == QStringLiteral("single-choice") ||
                        VotingType::isMultipleChoice(voting->type);
    const std::vector<qint64> offered = controller.offeredValues();
    for (qsizetype index = 3; index < args_.positional.size(); ++index) {
        const QString& entry = args_.positional.at(index);
        const qsizetype equals = entry.indexOf(u'=');
        if (equals <= 0) {
            failWith(kUsage, QStringLiteral("Erwartet OPTION=WERT: ") + entry);
        }
        const std::shared_ptr<VotingOption> option = findOption(*voting, entry.left(equals));
        const QString value = entry.mid(equals + 1).trimmed().toLower();
        if (choice) {
            if (value != QStringLiteral("x")) {
                failWith(kUsage, QStringLiteral("Ungültiger Wert für Option %1: %2 (erlaubt: x)")
                                     .arg(option->id, value));
            }
            if (voting->type == QStringLiteral("single-choice")) {
                if (controller.ballotChanged) {
                    failWith(kUsage, QStringLiteral("Nur eine Option kann gewählt werden"));
                }
                controller.setVotingSingleChoice(*option);
            } else if (!controller.setVotingMultiple(*option, true)) {
                failWith(kUsage, QStringLiteral("Anzahl der Optionen überschritten. \n\nMaximale "
                                                "Anzahl: ") +
                                     QString::number(controller.requestedVotesCount()));
            }
            continue;
        }
        std::optional<qint64> vote;
        if (value == QStringLiteral("abstain")) {
            vote = VotingResult::kAbstention;
        } else if (voting->type == QStringLiteral("yes-no-rating") &&
                   (value == QStringLiteral("yes") || value == QStringLiteral("no"))) {
            vote = value == QStringLiteral("yes") ? 1 : 0;
        } else {
            bool ok = false;
            const qint64 number = value.toLongLong(&ok);
            if (ok) {
                vote = number;
            }
        }
        if (!vote || std::find(offered.begin(), offered.end(), *vote) == offered.end()) {
            QStringList allowed;
            for (qint64 each : offered) {
                allowed << voteName(*voting, each);
            }
            failWith(kUsage, QStringLiteral("Ungültiger Wert für Option %1: %2 (erlaubt: %3)")
                                 .arg(option->id, value, allowed.join(QStringLiteral(", "))));
        }
        controller.setVotingValued(*option, *vote);
    }
    if (args_.comment) {
        if (!controller.commentFits(*args_.comment)) {
            failWith(kUsage, QStringLiteral("Kommentar zu lang (höchstens %1 Zeichen)")
                                 .arg(voting->commentRules->maxLength));
        }
        if (!controller.setVotingComment(*args_.comment)) {
            failWith(kUsage,
                     QStringLiteral("Diese Abstimmung nimmt keinen Kommentar zur Abstimmung an"));
        }
    }
    for (const auto& [optionId, text] : args_.optionComments) {
        const std::shared_ptr<VotingOption> option = findOption(*voting, optionId);
        if (!controller.commentFits(text)) {
            failWith(kUsage, QStringLiteral("Kommentar zu lang (höchstens %1 Zeichen)")
                                 .arg(voting->commentRules->maxLength));
        }
        if (!controller.setOptionComment(*option, text)) {
            failWith(kUsage,
                     QStringLiteral("Diese Abstimmung nimmt keine Kommentare je Option an"));
        }
    }
    const bool complete = controller.ballotComplete();
    const bool sent = co_await controller.sendVotes();
    if (!sent) {
        if (controller.errorMessage) {
            failWith(kFailed, controller.errorMessage->text);
        }
        if (!complete) {
            failWith(kUsage, QStringLiteral("Der Stimmzettel ist nicht vollständig ausgefüllt. "
                                            "Mit --yes dennoch absenden."));
        }
        failWith(kFailed, QStringLiteral("Stimmzettel nicht abgesendet"));
    }
    Printed printed;
    printed.text = QStringLiteral("Stimmzettel abgesendet: %1\n").arg(voting->title);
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
    co_return printed;
}

QCoro::Task<CliApp::Printed> CliApp::_results() {
    _unlockProfile();
    std::shared_ptr<ApiServer> server = co_await _serverWithDetails(args_.positional.at(0));
    std::shared_ptr<VotingEvent> event = co_await _loadVotings(server, args_.positional.at(1));
    std::shared_ptr<Voting> voting = findVoting(*event, args_.positional.at(2));
    if (!isPast(*voting)) {
        failWith(kFailed,
                 QStringLiteral("Die Abstimmung ist noch nicht beendet (") + voting->status + u')');
    }
    VotingResultController controller;
    controller.initController(voting);
    Printed printed;
    printed.text = voting->title + QStringLiteral("\n\nZusammenfassung der Auswertung\n") +
                   QStringLiteral("Abgegebene Stimmzettel: %1\n").arg(controller.participants()) +
                   QStringLiteral("Ungültige Stimmzettel: %1\n\n").arg(controller.invalid());
    TextTable table({QStringLiteral("Option"), QStringLiteral("Name"), QStringLiteral("Stimmen"),
                     QStringLiteral("Enthaltungen"), controller.votingTileTitle(),
                     QStringLiteral("Verteilung")});
    Value options = Value::array();
    for (const auto& option : voting->options) {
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
        for (qint64 value : controller.chartValues()) {
            const qint64 count = controller.countOf(*option, value);
            chart << (value == VotingResult::kAbstention ? QStringLiteral("/")
                                                         : voteName(*voting, value)) +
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
