/*
 * Gives the commands the steps they share: choosing and unlocking a stored profile, and fetching
 * the server and event they name. unlockProfile builds on chooseProfile and readPassword and hands
 * the decrypted wallet to the MainController, from whose wallet the later steps read. loadEvent
 * and loadVotings use that wallet unconditionally, so unlockProfile has to come first, while
 * resolveServer and serverWithDetails also run without one. Failures found here leave through
 * failWith as a CliFailure, so callers need not test for an error value.
 */
#include "cli/cli_session.h"

#include "cli/cli_failure.h"
#include "cli/password_prompt.h"
#include "controllers/wallet/decrypt_wallet_controller.h"
#include "core/objects/api_server.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/services/main_controller.h"

#include <utility>

// Keeps a reference to the context, which must outlive the session; main_ is copied from it once,
// here.
CliSession::CliSession(CliArguments arguments, const AppContext& context,
                       TerminalInteraction* interaction)
    : args_(std::move(arguments)),
      context_(context),
      main_(context.main),
      interaction_(interaction) {}

// Pairs each wallet with the key it is stored under, since walletsInBox gives wallets without
// their keys. Reads the box by key first, then walks walletsInBox for the order and matches the
// two by their YAML text.
std::vector<CliSession::StoredProfile> CliSession::storedProfiles() const {
    std::vector<StoredProfile> byKey;
    if (main_->walletsBox) {
        for (const StoreKey& key : main_->walletsBox->keys()) {
            const QString* id = std::get_if<QString>(&key);
            // Keys that are not strings, and texts that fromYaml yields no wallet for, are left
            // out instead of failing the whole list.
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
                // An emptied wallet marks the entry as taken. Two profiles with the same text
                // under keys A and B thus come out once as A and once as B, not twice as A.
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

std::optional<CliSession::StoredProfile> CliSession::chooseProfileIfAny() const {
    const std::vector<StoredProfile> stored = storedProfiles();
    // A given --profile either matches or fails, even when nothing is stored; there is no fallback
    // to another profile. The first profile in the order of storedProfiles whose id or name is
    // equal wins, so an id tells two profiles of one name apart.
    if (args_.profile) {
        for (const StoredProfile& profile : stored) {
            if (profile.id == *args_.profile ||
                profile.wallet->walletAccount->name == *args_.profile) {
                return profile;
            }
        }
        failWith(CliStatus::kNoProfile, QStringLiteral("Kein Benutzerprofil ") + *args_.profile);
    }
    if (stored.empty()) {
        return std::nullopt;
    }
    if (stored.size() == 1) {
        return stored.front();
    }
    const StoreValue last =
        main_->appBox ? main_->appBox->getValue(AppBoxEnum::lastWallet, {}) : StoreValue{};
    // Without a box, or with a value that is not a string, the search is skipped. An id that
    // matches no stored profile ends the same way, in the request for --profile.
    if (const QString* lastId = std::get_if<QString>(&last)) {
        for (const StoredProfile& profile : stored) {
            if (profile.id == *lastId) {
                return profile;
            }
        }
    }
    failWith(CliStatus::kNoProfile,
             QStringLiteral("Mehrere Benutzerprofile: bitte mit --profile ID|NAME wählen"));
}

CliSession::StoredProfile CliSession::chooseProfile() const {
    std::optional<StoredProfile> chosen = chooseProfileIfAny();
    if (!chosen) {
        failWith(CliStatus::kNoProfile,
                 QStringLiteral("Kein Benutzerprofil vorhanden (profile create NAME)"));
    }
    return *chosen;
}

PwdBytes CliSession::readPassword(const QString& prompt) const {
    std::optional<PwdBytes> password;
    // The flag is tested first, so it also applies when standard input is a terminal. Without it,
    // input that is no terminal is refused and not read as a password unasked.
    if (args_.passwordStdin) {
        password = PasswordPrompt::readLine();
    } else if (PasswordPrompt::stdinIsTerminal()) {
        password = PasswordPrompt::readHidden(prompt);
    } else {
        failWith(CliStatus::kUsage,
                 QStringLiteral("Kein Terminal für die Passworteingabe: --password-stdin "
                                "verwenden"));
    }
    if (!password) {
        failWith(CliStatus::kUsage, QStringLiteral("Kein Passwort gelesen"));
    }
    // Moves the password out of the optional; returning *password as it is would ask for a copy of
    // the secret.
    return std::move(*password);
}

// The returned profile carries the id and the wallet as read from the store. Callers that need the
// decrypted wallet take it from main().
CliSession::StoredProfile CliSession::unlockProfile() {
    StoredProfile profile = chooseProfile();
    const PwdBytes password =
        readPassword(QStringLiteral("Passwort (") + profile.wallet->walletAccount->title() +
                     QStringLiteral("): "));
    DecryptWalletController unlock(context_);
    unlock.initController(profile.wallet);
    std::shared_ptr<Wallet> unlocked = unlock.onClickDecryptWallet(password);
    // A wrong password ends with status 3, as a missing profile does; failing to store the
    // unlocked profile ends with status 1.
    if (!unlocked) {
        failWith(CliStatus::kNoProfile,
                 unlock.errorText.value_or(QStringLiteral("Passwort falsch")));
    }
    if (!main_->onWalletDecrypted(unlocked)) {
        failWith(CliStatus::kFailed,
                 QStringLiteral("Benutzerprofil konnte nicht gespeichert werden"));
    }
    return profile;
}

// The text is taken by value, so the coroutine's own copy stays alive across its co_await.
QCoro::Task<std::shared_ptr<ApiServer>> CliSession::resolveServer(QString text) {
    const bool isUrl = text.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
                       text.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive);
    std::shared_ptr<ApiServer> found;
    if (isUrl) {
        // A URL is used without asking for the server list, so a server that is not on it can be
        // named too.
        found = std::make_shared<ApiServer>(text);
    } else {
        const QString name = text.toLower();
        const std::vector<std::shared_ptr<ApiServer>> offered =
            co_await ApiServer::createServerListFromAssetUrl();
        // The short codes of the whole list are tried before the first host, so a short code wins
        // over another entry's host of the same name.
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
            failWith(CliStatus::kFailed,
                     QStringLiteral("Invalid Shortcode. Could not determine Server"));
        }
    }
    // The profile's own entry carries its accounts, however the server was named;
    // their participant ids are only usable once decrypted.
    if (const std::shared_ptr<Wallet> wallet = main_->wallet) {
        if (auto known = wallet->getServerByUrl(found->url)) {
            known->loadAccountsFromWallet(wallet);
            // Fills a missing short code from the server just found and keeps one that is already
            // there.
            if (known->shortCode.isEmpty()) {
                known->shortCode = found->shortCode;
            }
            co_return known;
        }
    }
    co_return found;
}

QCoro::Task<std::shared_ptr<ApiServer>> CliSession::serverWithDetails(QString text) {
    std::shared_ptr<ApiServer> server = co_await resolveServer(text);
    // With no profile unlocked the account is null and the details are requested without one.
    const std::shared_ptr<Account> account = main_->wallet ? main_->wallet->walletAccount : nullptr;
    ServerResponse response = co_await server->requestServerDetails(account);
    if (!response.isOk(QStringLiteral("trelvo-cli"))) {
        failWith(std::move(response));
    }
    co_return server;
}

QCoro::Task<std::shared_ptr<VotingEvent>> CliSession::loadEvent(std::shared_ptr<ApiServer> server,
                                                                QString name) {
    // An id names the event directly; a reference (the event part of a short
    // code) is quoted with its "#", as the short code entry does.
    QString id = name;
    // AB12 and #AB12 both become '#AB12' with the quotes; a name containing a slash counts as an
    // id and stays unchanged.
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

QCoro::Task<std::shared_ptr<VotingEvent>> CliSession::loadVotings(std::shared_ptr<ApiServer> server,
                                                                  QString name) {
    std::shared_ptr<VotingEvent> event = co_await loadEvent(server, name);
    // The list is requested with the account for this event, not with walletAccount as the details
    // were. Finding it takes the event's id, so the event is loaded first.
    const std::shared_ptr<Account> account = main_->wallet->accountForEvent(*server, event->id);
    ServerResponse response = co_await event->sVotingListRequest(server, account);
    if (!response.isOk(QStringLiteral("trelvo-cli"))) {
        failWith(std::move(response));
    }
    co_return event;
}
