#pragma once
// A participation code that an event organiser deposited on the server for
// this profile, encrypted for the profile's own X25519 key. A deposit the
// profile cannot decrypt is remembered as a wrong-code marker, so that it is
// reported once.

#include "core/crypt/my_ec_crypt.h"
#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

#include <memory>
#include <optional>

class VotingEvent;
class Wallet;

class LotCodeFromDeposit {
public:
    std::shared_ptr<ApiServer> apiServer;
    // The unlocked profile: its own key decrypts the code, and a marker for a
    // code it cannot decrypt is filed and stored in it.
    std::shared_ptr<Wallet> wallet;
    // "Lot-Code~": the code in the message field format.
    std::optional<QString> lotCodeEnc;
    // "Original-Public-Key": the public key pair text of whoever encrypted it.
    std::optional<QString> depositorPublicKey;
    QString eventId;
    ProfileTime date;
    std::optional<PublicKeyX> publicKeyX;
    std::optional<PublicKeyEd> publicKeyEd;
    // The decrypted code; none when it could not be decrypted.
    std::optional<QString> lotCode;

    // Reads the answer to the lot code request and decrypts the code with the
    // profile's own key. Fails when "Original-Sender" is missing or
    // not a text, or a value has the wrong kind.
    [[nodiscard]] static Result<LotCodeFromDeposit> fromMap(const Value& bodyMap,
                                                            const VotingEvent& event,
                                                            std::shared_ptr<ApiServer> server,
                                                            std::shared_ptr<Wallet> wallet);

    // The depositor's keys from `depositorPublicKey`; true when both exist.
    bool createPublicKeysFromConcat();
    // Fails when the code was not encrypted for the profile's key.
    [[nodiscard]] Result<QString> decryptLotCode() const;

    // Whether the server already holds a marker for this very deposit.
    [[nodiscard]] bool wrongCodeAlreadySaved() const;
    // Adds a marker for the deposit (unless there is one) and stores the profile.
    void setAsWrong();
};
