/*
 * Keeps a user profile in memory, converts it to and from YAML text, and redeems participation
 * codes for event accounts. A locked profile can be read from text, but decryptAccounts has to
 * succeed before addAccount works, since account keys are encrypted with the stored password.
 * Redemption runs in two halves: requestCredentialsFromLot obtains a participant id and
 * credential, then keySubmission registers new keys, files the account through addAccount and
 * calls save. Both halves report failures inside a CredentialResponse. Servers and accounts are
 * shared objects, so a change made here is seen by others holding them.
 */
#include "core/objects/wallet.h"

#include "core/crypt/primitives.h"
#include "core/crypt/s_util.h"
#include "core/objects/voting_event.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/lot_request.h"
#include "core/protocol/s_utils.h"
#include "core/protocol/yaml_converter.h"
#include "core/protocol/yaml_writer.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <algorithm>

namespace {

const QString kTag = QStringLiteral("Wallet");
const QString kUnexpectedError = QStringLiteral("Unexpected error");

// Gives a local failure the same form as a server answer, so callers read the error in one place.
ServerResponse failedBeforeSending(const QString& error) {
    Log::e(kTag, error);
    ServerResponse response;
    response.setErrorMessage(error);
    return response;
}

}  // namespace

std::shared_ptr<Wallet> Wallet::fromYaml(const QString& text) {
    auto wallet = std::make_shared<Wallet>();
    const Value map = YamlConverter::toMap(text);
    const auto record = map.find("WALLET");
    if (record == map.end() || !record->is_object()) {
        return nullptr;
    }
    Result<std::shared_ptr<Account>> account = Account::fromMap(*record);
    if (!account) {
        Log::e(kTag, QStringLiteral("fromYaml error: ") + account.error());
        return nullptr;
    }
    wallet->walletAccount = std::move(account).value();

    const auto servers = map.find("SERVER");
    // A missing or malformed server list leaves a profile without servers; it does not reject the
    // profile.
    if (servers == map.end() || !servers->is_array()) {
        return wallet;
    }
    for (const Value& entry : *servers) {
        Result<std::shared_ptr<ApiServer>> server = ApiServer::fromWalletMap(entry);
        if (!server) {
            // What was read so far stays: the profile is kept without this
            // server and the ones after it.
            Log::e(kTag, QStringLiteral("fromYaml error: ") + server.error());
            break;
        }
        // A read can succeed and still give no server. Such entries are skipped because the loops
        // over servers dereference each pointer unchecked.
        if (*server) {
            wallet->servers.push_back(std::move(server).value());
        }
    }
    return wallet;
}

QString Wallet::toYaml() {
    Value map = Value::object();
    map["WALLET"] = walletAccount ? walletAccount->toMap(true, pwdBytes) : Value();
    Value entries = Value::array();
    for (const auto& server : servers) {
        entries.push_back(server->toMap(pwdBytes));
    }
    map["SERVER"] = std::move(entries);
    return YamlWriter::write(map);
}

bool Wallet::decryptAccounts(PwdBytes password) {
    if (!walletAccount || !walletAccount->decryptKeys(password)) {
        return false;
    }
    // The password is kept once the own account has opened with it, so a wrong one leaves an
    // earlier pwdBytes as it was. From here on the parameter is moved from and the loop has to use
    // the member.
    pwdBytes = std::move(password);
    for (const auto& server : servers) {
        for (const auto& account : *server->accounts) {
            Log::d(kTag, QStringLiteral("decryptAccount for ") +
                             account->userIdEnc.value_or(QStringLiteral("null")));
            if (account->privateKeyXEnc) {
                (void)account->decryptKeys(*pwdBytes);
            }
        }
    }
    return true;
}

std::shared_ptr<ApiServer> Wallet::getServerByUrl(const QString& url) const {
    // The trim serves the blank test alone; the comparison below takes the URL exactly as given,
    // spaces and case included.
    if (url.trimmed().isEmpty()) {
        return nullptr;
    }
    for (const auto& server : servers) {
        if (server->url == url) {
            return server;
        }
    }
    return nullptr;
}

bool Wallet::addServer(std::shared_ptr<ApiServer> server) {
    if (!server) {
        return false;
    }
    for (const auto& known : servers) {
        if (known->url == server->url) {
            return false;
        }
    }
    servers.push_back(std::move(server));
    updateWalletDateU();
    return true;
}

bool Wallet::addAccount(std::shared_ptr<ApiServer> server, std::shared_ptr<Account> account) {
    if (!server || !account) {
        return false;
    }
    if (!pwdBytes) {
        Log::e(kTag, QStringLiteral("addAccount: the profile is locked"));
        return false;
    }
    // Encrypting comes before any change to the server list, so a failure here leaves the
    // profile's servers untouched.
    if (!account->encryptKeys(*pwdBytes)) {
        return false;
    }
    addServer(server);

    std::shared_ptr<ApiServer> entry;
    for (const auto& known : servers) {
        // The key is matched first, whatever URL the entry has. Testing for presence keeps two
        // servers without a key from being taken for the same one.
        if (known->publicKeyConcatB64 && known->publicKeyConcatB64 == server->publicKeyConcatB64) {
            entry = known;
            break;
        }
    }
    if (!entry) {
        // The profile knows this URL under an older key text: the server has
        // changed its keys. The account was just registered with the new keys,
        // so the entry takes them over rather than the account being lost.
        entry = getServerByUrl(server->url);
        if (!entry) {
            Log::e(kTag, QStringLiteral("addAccount: no entry for ") + redactedUrl(server->url));
            return false;
        }
        Log::w(kTag, QStringLiteral("addAccount: the server's key changed, entry updated: ") +
                         server->url);
        // The key text and the two public keys are replaced together, so that they keep belonging
        // to each other; a server without a key text leaves the entry's keys alone.
        if (server->publicKeyConcatB64) {
            entry->publicKeyConcatB64 = server->publicKeyConcatB64;
            entry->publicKeyX = server->publicKeyX;
            entry->publicKeyEd = server->publicKeyEd;
        }
    }
    AccountList& accounts = *entry->accounts;
    // One object, one record: an account filed before is not filed twice.
    if (std::find(accounts.begin(), accounts.end(), account) == accounts.end()) {
        accounts.push_back(std::move(account));
    }
    return true;
}

std::shared_ptr<Account> Wallet::accountForEvent(const ApiServer& server, const QString& eventId,
                                                 bool keyPairMustExists) const {
    for (const auto& account : *server.accounts) {
        // The search covers the server object passed in, not the profile's list. Accounts whose
        // userId is not set are passed over, as are those of another mode.
        if (account->eventId != eventId || !account->userId || account->mode != Mode::event) {
            continue;
        }
        // Moves on instead of giving up: a later account for the same event may have the key.
        if (keyPairMustExists && !account->privateKeyEdEnc) {
            Log::d(kTag, QStringLiteral("accountForEvent (") + eventId +
                             QStringLiteral(") -> keyPairMustExists but is null"));
            continue;
        }
        return account;
    }
    Log::d(kTag, QStringLiteral("accountForEvent (") + eventId + QStringLiteral("): null"));
    return nullptr;
}

void Wallet::updateWalletDateU() {
    if (walletAccount) {
        walletAccount->dateU = ProfileTime::now();
    }
}

QCoro::Task<CredentialResponse> Wallet::requestCredentialsFromLot(
    std::shared_ptr<VotingEvent> event, QString lotCode, std::shared_ptr<ApiServer> server) {
    // Holding a shared_ptr to itself keeps the wallet alive across the co_await; lock gives null
    // when no shared_ptr owns it, and that is treated as a failure.
    std::shared_ptr<Wallet> self = weak_from_this().lock();
    CredentialResponse response;
    // False from the start for the early exits. keySubmitted stays unset until the second half
    // begins, which tells the two stages apart.
    response.credentialReceived = false;
    if (!self || !event || !server) {
        response.lotResponse =
            failedBeforeSending(QStringLiteral("requestCredentialsFromLot: nothing to redeem for"));
        co_return response;
    }

    // A throw-away identity signs the lot request.
    auto temporary = std::make_shared<Account>(Mode::event);
    (void)temporary->createNewKeys();
    // The real participant id arrives with the answer, so a random one fills in for this request.
    temporary->userId = SUtil::createUuid();
    Result<QString> lotCodeEnc = temporary->encryptServerMessage(lotCode, *server);
    if (!lotCodeEnc) {
        response.lotResponse =
            failedBeforeSending(QStringLiteral("requestCredentialsFromLot: ") + lotCodeEnc.error());
        co_return response;
    }
    const QString loc = QStringLiteral("requestVotingCredentialsFromLot");
    ServerResponse lotResponse = co_await HttpController().serverRequestSigned(
        temporary, lotRequest(event->id, *lotCodeEnc), server, loc);

    if (lotResponse.isOk(loc)) {
        QString error;
        const Value& body = *lotResponse.bodyMap;
        if (body.contains("Lot-Content~")) {
            // The content is opened by the same temporary account that made the request, so that
            // account must live until here.
            const QString content = SUtils::mapValueTextForm(body, "Lot-Content~");
            const Credential credential =
                temporary->decryptCredentialFromLotContent(*server, content);
            if (credential.participantId && credential.credential) {
                response.credentialReceived = true;
                // Stored before the response is handed on, so that the final outcome carries the
                // lot answer as well as the key answer.
                response.lotResponse = std::move(lotResponse);
                co_return co_await self->keySubmission(*credential.credential, std::move(response),
                                                       event, lotCode, server,
                                                       *credential.participantId);
            }
            error = credential.error.value_or(kUnexpectedError);
        } else if (body.contains("Rejection-Reason")) {
            error = SUtils::mapValueTextForm(body, "Rejection-Reason");
        } else {
            error = kUnexpectedError;
        }
        Log::w(kTag, QStringLiteral("requestCredentialsFromLot: ") + error);
        // The exchange itself went well but brought no credential, so the error has to be set by
        // hand.
        lotResponse.setErrorMessage(error);
    }
    response.lotResponse = std::move(lotResponse);
    co_return response;
}

QCoro::Task<CredentialResponse> Wallet::keySubmission(
    QString credential, CredentialResponse response, std::shared_ptr<VotingEvent> event,
    QString lotCode, std::shared_ptr<ApiServer> server, QString participantId) {
    std::shared_ptr<Wallet> self = weak_from_this().lock();
    response.keySubmitted = false;
    if (!self || !event || !server) {
        response.keyResponse =
            failedBeforeSending(QStringLiteral("keySubmission: nothing to submit for"));
        co_return response;
    }
    // The new identity is prepared on an account of its own: an account the
    // profile already holds for the event keeps its keys and participant id
    // unless the server takes the new ones.
    const std::shared_ptr<Account> existing = self->accountForEvent(*server, event->id);
    auto account = std::make_shared<Account>(Mode::event);
    if (existing) {
        // Carried over because a successful submission overwrites the existing account with this
        // one.
        account->name = existing->name;
        account->votings = existing->votings;
    }
    account->userId = participantId;
    account->credential = credential;
    (void)account->createNewKeys();
    account->eventId = event->id;

    ServerResponse keyResponse = co_await account->submitIdToServer(server);
    if (keyResponse.isOk(QStringLiteral("keySubmission"))) {
        account->setLotCode(lotCode);
        if (existing) {
            *existing = *account;
            // Continuing with the old object lets addAccount recognise it by pointer and file no
            // second record.
            account = existing;
        }
        if (self->addAccount(server, account)) {
            (void)self->save();
            response.keySubmitted = true;
            response.account = account;
        } else {
            // The server has accepted the keys at this point, but without a filed account the
            // redemption counts as failed; a locked profile is one cause.
            keyResponse.setErrorMessage(
                QStringLiteral("keySubmission: the account could not be added to the profile"));
        }
    }
    response.keyResponse = std::move(keyResponse);
    co_return response;
}

bool Wallet::save() {
    if (!saver) {
        Log::e(kTag, QStringLiteral("save: nobody keeps this profile, not stored"));
        return false;
    }
    return saver();
}

std::optional<SecretBytes> Wallet::pwdForStrings() const {
    if (!walletAccount) {
        return std::nullopt;
    }
    // Null when there is no private key in memory; otherwise the caller gets a copy of its own.
    const SecretBytes* key = walletAccount->keyPairX.privateKeyBytes();
    if (key == nullptr) {
        return std::nullopt;
    }
    return *key;
}

// Hashes the private key itself, so the result is tied to the own account's key and not to the
// password.
std::optional<SecretBytes> Wallet::pwdForStringsHashed() const {
    std::optional<SecretBytes> key = pwdForStrings();
    if (!key) {
        return std::nullopt;
    }
    return primitives::sha256(key->view());
}
