#pragma once
// A user profile: the profile's own account and the servers on which it holds
// event accounts, its text form (written and read back byte for byte), the
// unlock with the password, and the redemption of participation codes.

#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/protocol/server_response.h"
#include "core/utils/secret_bytes.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

class VotingEvent;

// The outcome of redeeming a participation code: the lot request's answer
// (whose error is shown when no credential came), the key submission's answer
// (shown when it failed) and, when both went through, the new event account.
struct CredentialResponse {
    std::optional<bool> credentialReceived;
    std::optional<ServerResponse> lotResponse;
    std::optional<bool> keySubmitted;
    std::optional<ServerResponse> keyResponse;
    std::shared_ptr<Account> account;
};

class Wallet : public std::enable_shared_from_this<Wallet> {
public:
    // In the order they were added.
    std::vector<std::shared_ptr<ApiServer>> servers;
    std::shared_ptr<Account> walletAccount;
    // The password while the profile is unlocked; never stored.
    std::optional<PwdBytes> pwdBytes;
    // Stores the profile after a change; given by whoever keeps the profiles
    // when it is unlocked. False when the store did not take it.
    std::function<bool()> saver;

    // Stores the profile through `saver`; false (and logged) without one.
    bool save();

    // The profile of a profile text; null when the text has no readable
    // "WALLET" record. A damaged server entry ends the list of servers there.
    [[nodiscard]] static std::shared_ptr<Wallet> fromYaml(const QString& text);
    // The profile text. Participant ids not encrypted yet are encrypted on the
    // way, so the profile should be unlocked.
    [[nodiscard]] QString toYaml();

    // Unlocks the profile: true when the password opens the own account, which
    // then also opens the event accounts. A wrong password changes nothing.
    bool decryptAccounts(PwdBytes pwdBytes);

    // The first server with exactly this URL; none for a blank URL.
    [[nodiscard]] std::shared_ptr<ApiServer> getServerByUrl(const QString& url) const;
    // Appends the very object unless a server with its URL is there.
    bool addServer(std::shared_ptr<ApiServer> server);
    // Encrypts the account's keys and files it under the profile's entry for
    // the server (added when missing). False when the profile is locked.
    bool addAccount(std::shared_ptr<ApiServer> server, std::shared_ptr<Account> account);
    // The server's first event account for the event that has a participant
    // id; with `keyPairMustExists` only one with an encrypted signing key.
    [[nodiscard]] std::shared_ptr<Account> accountForEvent(const ApiServer& server,
                                                           const QString& eventId,
                                                           bool keyPairMustExists = false) const;
    void updateWalletDateU();

    // Redeems a participation code for the event: a throw-away identity asks
    // for the lot, whose content gives the participant id and credential; the
    // new account's keys are then submitted and, once the server took them,
    // the account is added and the profile stored. The object must be owned
    // by a shared_ptr.
    [[nodiscard]] QCoro::Task<CredentialResponse> requestCredentialsFromLot(
        std::shared_ptr<VotingEvent> event, QString lotCode, std::shared_ptr<ApiServer> server);
    // The second half of the redemption. An existing account for the event is
    // only changed when the server took the new keys.
    [[nodiscard]] QCoro::Task<CredentialResponse> keySubmission(
        QString credential, CredentialResponse response, std::shared_ptr<VotingEvent> event,
        QString lotCode, std::shared_ptr<ApiServer> server, QString participantId);

    // The own account's X25519 private key; none while locked.
    [[nodiscard]] std::optional<SecretBytes> pwdForStrings() const;
    // Its SHA-256: the key of the per-profile store.
    [[nodiscard]] std::optional<SecretBytes> pwdForStringsHashed() const;
};
