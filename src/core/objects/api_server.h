#pragma once
// A voting server as the client knows it: the address every request is posted
// to, what the server publishes about itself (its keys, community, identity
// verification service and groups), the profile's accounts on it and the
// events fetched from it. Also builds the list of offered servers.

#include "core/crypt/my_ec_crypt.h"
#include "core/objects/account.h"
#include "core/objects/group.h"
#include "core/protocol/request_parties.h"
#include "core/protocol/server_response.h"
#include "core/protocol/value.h"
#include "core/utils/result.h"
#include "core/utils/secret_bytes.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class VotingEvent;
class Wallet;

using AccountList = std::vector<std::shared_ptr<Account>>;
// The result object of an event list answer (ServerResponse::result).
using EventList = std::vector<std::shared_ptr<VotingEvent>>;

class ApiServer : public std::enable_shared_from_this<ApiServer>, public ServerAddress {
public:
    explicit ApiServer(QString url) : url(std::move(url)) {}

    QString url;
    QString community;
    std::optional<QString> publicKeyConcatB64;
    QString shortCode;
    QString keyManager;
    // A list object of its own, so that two servers can share one: after
    // loadAccountsFromWallet an account added through either is seen by both.
    std::shared_ptr<AccountList> accounts = std::make_shared<AccountList>();
    bool fromServerList = false;
    bool newKeysChecked = false;
    // The events last fetched, by group id.
    std::map<QString, EventList> eventCache;
    std::vector<Group> groups;
    std::optional<PublicKeyX> publicKeyX;
    std::optional<PublicKeyEd> publicKeyEd;

    // The lower-case host name of `url`, without scheme, port or path.
    [[nodiscard]] QString host() const override;
    [[nodiscard]] QString requestUrl() const override { return url; }
    [[nodiscard]] std::optional<PublicKeyEd> serverKey() const override { return publicKeyEd; }
    // The server's name as shown and written to the profile: its host.
    [[nodiscard]] QString name() const { return host(); }
    [[nodiscard]] bool registrationRequired() const { return !keyManager.isEmpty(); }

    // The servers offered by the server list service named in the server list
    // file, in the service's order; empty when anything fails.
    [[nodiscard]] static QCoro::Task<std::vector<std::shared_ptr<ApiServer>>>
    createServerListFromAssetUrl();

    // The server's keys, community, verification service and groups; signed
    // when `account` (may be null) is a valid account. On a failure the
    // fields keep their values and the answer carries the error.
    [[nodiscard]] QCoro::Task<ServerResponse> requestServerDetails(
        std::shared_ptr<Account> account);
    // The two keys of `publicKeyConcatB64`, also stored in publicKeyX and
    // publicKeyEd; none (and nothing stored) unless the text is Base64 of 64 bytes.
    std::optional<PublicKeyPair> createPublicKeysFromConcat();

    // Refills `groups` from the server's group list, also from a failed answer.
    [[nodiscard]] QCoro::Task<ServerResponse> sGroupListRequest(std::shared_ptr<Account> account);
    [[nodiscard]] std::optional<Group> getGroupById(const QString& id) const;

    // The group's events as the answer's result object (EventList). Only
    // `force` false (not absent) with a non-empty cached list skips the request.
    [[nodiscard]] QCoro::Task<ServerResponse> eventsByGroup(
        std::shared_ptr<Account> account, Group group, std::optional<bool> force = std::nullopt,
        bool includeOpenVotings = false);
    // A cached event of the group; none when the group was never fetched.
    [[nodiscard]] std::shared_ptr<VotingEvent> getEventById(const Group& group,
                                                            const QString& eventId) const;

    // Shares the accounts list of the current profile's entry for this URL
    // and decrypts their participant ids.
    void loadAccountsFromWallet(const std::shared_ptr<Wallet>& wallet);
    void decryptAccountsUserId(const PwdBytes& pwdBytes);

    // The server entry of the profile text; null for a map that is none. An
    // entry without URL or usable key text cannot be read.
    [[nodiscard]] static Result<std::shared_ptr<ApiServer>> fromWalletMap(const Value& map);
    // The entry; writing an account may first encrypt its participant id.
    [[nodiscard]] Value toMap(const std::optional<PwdBytes>& pwdBytes);

private:
    // Empties `groups` and fills them from the "Groups" list of an answer; a
    // group that cannot be read ends the list there and is reported.
    Status _fillGroupList(const Value& bodyMap);
    [[nodiscard]] QCoro::Task<ServerResponse> _sEventListRequest(std::shared_ptr<Account> account,
                                                                 Group group,
                                                                 bool includeOpenVotings);
};
