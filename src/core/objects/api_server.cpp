/*
 * Finds voting servers, asks them for their keys, groups and events, and turns a server into its
 * profile record and back. A request method first takes a shared pointer to its own server, waits
 * for HttpController, checks the answer and stores what it read in the keys, groups or eventCache.
 * Failures are mostly reported as the error message of the returned ServerResponse. getGroupById
 * and getEventById send nothing and only search what sGroupListRequest, requestServerDetails or
 * eventsByGroup stored earlier. fromWalletMap and toMap carry the server with its accounts, while
 * groups and cached events are not written.
 */
#include "core/objects/api_server.h"

#include "core/objects/event_list_request.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/group_list_request.h"
#include "core/protocol/message_type/server_details_request.h"
#include "core/protocol/s_utils.h"
#include "core/utils/constants.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

const QString kTag = QStringLiteral("ApiServer");
// Decoded length of a key pair text: one X25519 and one Ed25519 public key of 32 bytes each. As
// padded Base64 that is 88 characters, since 64 bytes fill 22 groups of four.
constexpr qsizetype kKeyPairLength = 64;

// Lets a method that could not send anything report it as a failed answer, so callers have one
// kind of result to check.
ServerResponse failedBeforeSending(const QString& error) {
    ServerResponse response;
    response.setErrorMessage(error);
    return response;
}

// The address of the server list service named in the server list file;
// none when the file is not a JSON object.
std::optional<QString> serverListServiceUrl() {
    QFile file(Constants::serverListFile());
    if (!file.open(QIODevice::ReadOnly)) {
        Log::w(kTag,
               QStringLiteral("createServerListFromAssetUrl: cannot read ") + file.fileName());
        return std::nullopt;
    }
    const QByteArray content = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(content);
    const QString text = QString::fromUtf8(content);
    // The file text is logged in full only when it parsed as a JSON object; other content goes
    // through redactedText first.
    Log::d(kTag, QStringLiteral("serverData from asset: ") +
                     (document.isObject() ? text : redactedText(text)));
    if (!document.isObject()) {
        Log::w(kTag, QStringLiteral("createServerListFromAssetUrl: the file is not a JSON object"));
        return std::nullopt;
    }
    const QJsonValue url = document.object().value(QStringLiteral("URL"));
    // A missing or non-string URL gives the bare scheme instead of nullopt, so the caller still
    // goes on to the request.
    return url.isString() ? url.toString() : QStringLiteral("https://");
}

// One entry of "Server-List"; none for an entry without a host name.
std::shared_ptr<ApiServer> serverFromListEntry(const Value& entry) {
    if (!entry.is_object()) {
        return nullptr;
    }
    const auto name = entry.find("name");
    // The order of the tests matters: the iterator may be dereferenced only once it is known not
    // to be the end.
    if (name == entry.end() || !name->is_string() || toQString(*name).isEmpty()) {
        Log::w(kTag, QStringLiteral("createServerListFromAssetUrl: entry without name skipped"));
        return nullptr;
    }
    // The entry names only a host, so the scheme is added here to give the url that host() can
    // parse.
    auto server = std::make_shared<ApiServer>(QStringLiteral("https://") + toQString(*name));
    server->shortCode = SUtils::mapValueTextForm(entry, "short_code");
    server->community = SUtils::mapValueTextForm(entry, "description");
    server->keyManager = SUtils::mapValueTextForm(entry, "key_manager");
    server->fromServerList = true;
    return server;
}

// Decodes strictly and gives both keys or none. Surrounding white space is tolerated; a foreign
// character inside the text, a length other than 64 bytes or keys that MyEcCrypt refuses all give
// nullopt.
std::optional<PublicKeyPair> keysFromConcat(const QString& concat) {
    // By default Qt skips characters that are not Base64, which could turn a damaged text into
    // other bytes; the abort flag makes such a text fail instead.
    auto decoded = QByteArray::fromBase64Encoding(
        concat.trimmed().toLatin1(),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kKeyPairLength) {
        return std::nullopt;
    }
    Result<PublicKeyPair> keys = MyEcCrypt::createPublicKeysFromConcat(*decoded);
    if (!keys) {
        return std::nullopt;
    }
    return std::move(keys).value();
}

}  // namespace

// Lower case, so that hosts can be compared whatever the spelling of the url; empty when the url
// has no host.
QString ApiServer::host() const {
    return QUrl(url).host().toLower();
}

// Each failure on the way ends in an empty list, with no error handed to the caller. A single
// unusable entry is left out without dropping the others, and the order of the answer is kept.
QCoro::Task<std::vector<std::shared_ptr<ApiServer>>> ApiServer::createServerListFromAssetUrl() {
    std::vector<std::shared_ptr<ApiServer>> servers;
    const std::optional<QString> serviceUrl = serverListServiceUrl();
    if (!serviceUrl) {
        co_return servers;
    }
    // The unnamed HttpController lives until the end of this full expression, wait included, so it
    // outlasts its own request.
    ServerResponse response = co_await HttpController().sendToServer(
        *serviceUrl, QString(), QStringLiteral("createServerListFromAssetUrl"));
    if (!response.isOk(QStringLiteral("createServerListFromAssetUrl")) || !response.bodyMap) {
        co_return servers;
    }
    const auto list = response.bodyMap->find("Server-List");
    if (list == response.bodyMap->end() || !list->is_array()) {
        Log::w(kTag, QStringLiteral("createServerListFromAssetUrl: the answer has no Server-List"));
        co_return servers;
    }
    for (const Value& entry : *list) {
        if (auto server = serverFromListEntry(entry)) {
            servers.push_back(std::move(server));
        }
    }
    co_return servers;
}

// Checks the answer completely before it touches the server: up to the assignment of
// publicKeyConcatB64, each failure leaves keys, names and groups as they were.
QCoro::Task<ServerResponse> ApiServer::requestServerDetails(std::shared_ptr<Account> account) {
    // Gives null instead of throwing when no shared_ptr owns the server. Held in the coroutine
    // frame, self keeps the server alive during the wait even if the caller drops its pointer.
    std::shared_ptr<ApiServer> self = weak_from_this().lock();
    if (!self) {
        co_return failedBeforeSending(QStringLiteral("requestServerDetails: server not shared"));
    }
    Value map = serverDetailsRequest();
    ServerResponse response;
    // Without an account that has its keys, in memory or encrypted, the request goes out unsigned
    // and names no account.
    if (!account || !account->isValidAccount()) {
        response = co_await HttpController().serverRequest(std::move(map), nullptr, self);
    } else {
        response = co_await HttpController().serverRequestSigned(
            account, std::move(map), self, QStringLiteral("ApiServer, requestServerDetails"));
    }
    if (!response.isOk(QStringLiteral("ApiServer, requestServerInfo"))) {
        co_return response;
    }
    const Value& body = *response.bodyMap;
    if (!body.contains("Public-Key")) {
        // The server's own reason for a refusal is preferred to the general text.
        response.setErrorMessage(body.contains("Rejection-Reason")
                                     ? SUtils::mapValueTextForm(body, "Rejection-Reason")
                                     : QStringLiteral("Missing PublicKey"));
        co_return response;
    }
    if (!body.contains("Server-Data")) {
        response.setErrorMessage(QStringLiteral("Wrong Server, can not talk with him"));
        co_return response;
    }
    const QString concat = SUtils::textForm(body["Public-Key"]).trimmed();
    Log::d(kTag, QStringLiteral("pubKeyConcat: ") + concat);
    // The key text is only taken together with the keys it gives, so that the
    // text written to the profile always reads back.
    if (!keysFromConcat(concat)) {
        response.setErrorMessage(QStringLiteral("Can not create Public Keys"));
        co_return response;
    }
    const Value& data = body["Server-Data"];
    Result<QString> community = SUtils::mapValueText(data, "community");
    Result<QString> keyManager = SUtils::mapValueText(data, "key_manager");
    if (!community || !keyManager) {
        // Reports the first text that failed: community when it is unreadable, otherwise
        // keyManager.
        response.setErrorMessage(QStringLiteral("Server-Data: ") +
                                 (community ? keyManager.error() : community.error()));
        co_return response;
    }
    // The text must be stored before the next call, which reads it from the member. That call
    // cannot be refused here, as the same text has just passed keysFromConcat, so its result is
    // not looked at.
    self->publicKeyConcatB64 = concat;
    self->createPublicKeysFromConcat();
    self->community = *community;
    self->keyManager = *keyManager;
    // An unreadable group list makes the answer a failed one, but the keys and names set above
    // stay.
    if (Status filled = self->_fillGroupList(body); !filled) {
        response.setErrorMessage(filled.error());
    }
    co_return response;
}

// Sets publicKeyX and publicKeyEd from the stored text. When the text is missing or unusable both
// members keep their earlier values, so callers must look at the result, not at the members.
std::optional<PublicKeyPair> ApiServer::createPublicKeysFromConcat() {
    if (!publicKeyConcatB64) {
        return std::nullopt;
    }
    std::optional<PublicKeyPair> keys = keysFromConcat(*publicKeyConcatB64);
    if (!keys) {
        Log::w(kTag, QStringLiteral("createPublicKeysFromConcat: not a public key pair text"));
        return std::nullopt;
    }
    publicKeyX = keys->x;
    publicKeyEd = keys->ed;
    Log::d(kTag, QStringLiteral("createPublicKeysFromConcat; publicKeyX: ") +
                     QString::fromLatin1(keys->x.bytes.toBase64()));
    Log::d(kTag, QStringLiteral("createPublicKeysFromConcat; publicKeyEd: ") +
                     QString::fromLatin1(keys->ed.bytes.toBase64()));
    return keys;
}

Status ApiServer::_fillGroupList(const Value& bodyMap) {
    // Cleared before the body is looked at, so an answer without Groups leaves an empty list, not
    // the groups of an earlier answer.
    groups.clear();
    if (!bodyMap.is_object()) {
        return success();
    }
    const auto list = bodyMap.find("Groups");
    // A missing or null Groups counts as a server without groups, not as an error; another kind of
    // value fails below.
    if (list == bodyMap.end() || list->is_null()) {
        return success();
    }
    if (!list->is_array()) {
        Log::e(kTag, QStringLiteral("_fillGroupList: Groups is not a list"));
        return Status::failure(QStringLiteral("Groups is not a list"));
    }
    for (const Value& element : *list) {
        Result<Group> group = Group::fromMap(element);
        if (!group) {
            Log::e(kTag, QStringLiteral("_fillGroupList: ") + group.error());
            return Status::failure(QStringLiteral("Groups: ") + group.error());
        }
        groups.push_back(std::move(group).value());
    }
    return success();
}

QCoro::Task<ServerResponse> ApiServer::sGroupListRequest(std::shared_ptr<Account> account) {
    std::shared_ptr<ApiServer> self = weak_from_this().lock();
    if (!self) {
        co_return failedBeforeSending(QStringLiteral("sGroupListRequest: server not shared"));
    }
    ServerResponse response =
        co_await HttpController().serverRequest(groupListRequest(), std::move(account), self);
    (void)response.isOk(QStringLiteral("sGroupListRequest"));
    // An answer without a body is read as an empty object: the groups are emptied, the fill
    // succeeds, and an error already in the response is not overwritten.
    if (Status filled = self->_fillGroupList(response.bodyMap.value_or(Value::object())); !filled) {
        response.setErrorMessage(filled.error());
    }
    co_return response;
}

// Returns a copy, which stays valid when a later request refills groups.
std::optional<Group> ApiServer::getGroupById(const QString& id) const {
    if (id.isEmpty()) {
        return std::nullopt;
    }
    for (const Group& group : groups) {
        if (group.id == id) {
            return group;
        }
    }
    return std::nullopt;
}

// Gives the events of a group in response.result as an EventList, from the cache or from the
// server.
QCoro::Task<ServerResponse> ApiServer::eventsByGroup(std::shared_ptr<Account> account, Group group,
                                                     std::optional<bool> force,
                                                     bool includeOpenVotings) {
    std::shared_ptr<ApiServer> self = weak_from_this().lock();
    if (!self) {
        co_return failedBeforeSending(QStringLiteral("eventsByGroup: server not shared"));
    }
    const auto cached = self->eventCache.find(group.id);
    // The cache is used only when force is explicitly false: an unset optional compares unequal to
    // false, so it asks the server just as true does. An empty cached list is not used either.
    if (cached != self->eventCache.end() && force == false && !cached->second.empty()) {
        ServerResponse response;
        response.result = cached->second;
        co_return response;
    }
    ServerResponse response =
        co_await self->_sEventListRequest(std::move(account), group, includeOpenVotings);
    const auto* events = std::any_cast<EventList>(&response.result);
    // Looked up anew by id, because the map may have changed during the wait and the iterator from
    // above could be stale. The any_cast gives null when the result holds no EventList. A failed
    // request thus replaces the cached list with an empty one, and the next call asks the server
    // again.
    self->eventCache[group.id] = events != nullptr ? *events : EventList();
    co_return response;
}

QCoro::Task<ServerResponse> ApiServer::_sEventListRequest(std::shared_ptr<Account> account,
                                                          Group group, bool includeOpenVotings) {
    std::shared_ptr<ApiServer> self = weak_from_this().lock();
    if (!self) {
        co_return failedBeforeSending(QStringLiteral("_sEventListRequest: server not shared"));
    }
    ServerResponse response = co_await HttpController().serverRequest(
        eventListRequest(group, includeOpenVotings), std::move(account), self);
    EventList events;
    // The body is read only after isOk, and Events is indexed only once it is known to be there.
    if (response.isOk(QStringLiteral("_sEventListRequest")) &&
        response.bodyMap->contains("Events")) {
        const Value& list = (*response.bodyMap)["Events"];
        if (!list.is_array()) {
            response.setErrorMessage(QStringLiteral("Events is not a list"));
        } else {
            for (const Value& element : list) {
                Result<std::shared_ptr<VotingEvent>> event = VotingEvent::fromMap(element);
                if (!event) {
                    // An event that cannot be read fails the list, as a failed
                    // request does: the caller sees the cause, no half list.
                    Log::e(kTag, QStringLiteral("_sEventListRequest: ") + event.error());
                    response.setErrorMessage(QStringLiteral("Event: ") + event.error());
                    events.clear();
                    break;
                }
                events.push_back(std::move(event).value());
            }
        }
    }
    // Set after a failed answer too, so past the request the result holds an EventList, empty
    // unless every event could be read.
    response.result = std::move(events);
    co_return response;
}

// Searches only the cache, so eventsByGroup must have loaded the group before; null means not
// loaded or not found. The event returned is the cached object itself, not a copy.
std::shared_ptr<VotingEvent> ApiServer::getEventById(const Group& group,
                                                     const QString& eventId) const {
    std::shared_ptr<VotingEvent> found;
    const auto cached = eventCache.find(group.id);
    if (cached != eventCache.end()) {
        for (const auto& event : cached->second) {
            if (event && event->id == eventId) {
                found = event;
                break;
            }
        }
    }
    Log::d(kTag, QStringLiteral("getEventById (") + eventId + QStringLiteral(") => ") +
                     (found ? found->name + QStringLiteral(" [") + found->id + QLatin1Char(']')
                            : QStringLiteral("null")));
    return found;
}

void ApiServer::loadAccountsFromWallet(const std::shared_ptr<Wallet>& wallet) {
    if (!wallet) {
        return;
    }
    std::shared_ptr<ApiServer> entry = wallet->getServerByUrl(url);
    if (!entry) {
        return;
    }
    // The list is held through a pointer, so this server and the wallet's entry now share one
    // list: a change to an account shows in both.
    accounts = entry->accounts;
    // Without a password in the wallet the accounts are still taken over, with their participant
    // ids left as they are.
    if (wallet->pwdBytes) {
        decryptAccountsUserId(*wallet->pwdBytes);
    }
}

void ApiServer::decryptAccountsUserId(const PwdBytes& pwdBytes) {
    // The result of each decryption is ignored, so one id that does not open does not keep the
    // others from being tried.
    for (const auto& account : *accounts) {
        account->decryptUserId(pwdBytes);
    }
}

// Builds a server from its profile record. One unreadable account fails the whole entry, so a
// later toMap cannot write the record back with that account silently gone.
Result<std::shared_ptr<ApiServer>> ApiServer::fromWalletMap(const Value& map) {
    using Failure = Result<std::shared_ptr<ApiServer>>;
    if (map.is_null()) {
        // A null record is a success that holds a null pointer, so callers must test the pointer
        // as well as the Result.
        return std::shared_ptr<ApiServer>();
    }
    if (!map.is_object()) {
        return Failure::failure(QStringLiteral("a server entry is not a map"));
    }
    const Value url = SUtils::mapValue(map, "URL");
    if (!url.is_string()) {
        return Failure::failure(QStringLiteral("the server entry has no URL"));
    }
    auto server = std::make_shared<ApiServer>(toQString(url));
    Result<QString> community = SUtils::mapValueText(map, "COMMUNITY");
    Result<QString> shortCode = SUtils::mapValueText(map, "SHORT_CODE");
    Result<QString> concat = SUtils::mapValueText(map, "PUBLIC_KEY_CONCAT_B64");
    if (!community || !shortCode || !concat) {
        return Failure::failure(!community ? community.error()
                                           : (!shortCode ? shortCode.error() : concat.error()));
    }
    server->community = *community;
    server->shortCode = *shortCode;
    server->publicKeyConcatB64 = *concat;
    // Needs publicKeyConcatB64 set just above; an entry whose keys cannot be made is refused.
    if (!server->createPublicKeysFromConcat()) {
        return Failure::failure(QStringLiteral("the server entry of ") + server->url +
                                QStringLiteral(" has no usable PUBLIC_KEY_CONCAT_B64"));
    }
    const auto accounts = map.find("ACCOUNTS");
    // A missing ACCOUNTS, or one that is not an array, leaves the server without accounts instead
    // of failing.
    if (accounts != map.end() && accounts->is_array()) {
        server->accounts->reserve(accounts->size());
        for (const Value& record : *accounts) {
            Result<std::shared_ptr<Account>> account = Account::fromMap(record);
            if (!account) {
                return Failure::failure(account.error());
            }
            server->accounts->push_back(std::move(account).value());
        }
    }
    return server;
}

// Writes the record that fromWalletMap reads. It is not const because writing an account may first
// encrypt its participant id with pwdBytes and so change the account.
Value ApiServer::toMap(const std::optional<PwdBytes>& pwdBytes) {
    Value records = Value::array();
    for (const auto& account : *accounts) {
        // false selects the event form, which carries the participant id encrypted.
        records.push_back(account->toMap(false, pwdBytes));
    }
    Value map = Value::object();
    map["URL"] = toValue(url);
    // Written but not read back: fromWalletMap takes no NAME from the record.
    map["NAME"] = toValue(name());
    map["SHORT_CODE"] = toValue(shortCode);
    map["COMMUNITY"] = toValue(community);
    // An unset key text is written as null, which keeps it distinct from an empty text.
    map["PUBLIC_KEY_CONCAT_B64"] = publicKeyConcatB64 ? toValue(*publicKeyConcatB64) : Value();
    map["ACCOUNTS"] = std::move(records);
    return map;
}
