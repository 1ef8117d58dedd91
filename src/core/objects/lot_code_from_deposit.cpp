/*
 * Turns the answer about a deposited code into an object, tries to decrypt the code at once, and
 * can file a marker account for it. The depositor's key text has to pass through
 * createPublicKeysFromConcat before decryptLotCode, which needs the X key set there. A malformed
 * answer fails the read, but a failed decryption still yields a deposit, only without lotCode.
 * Markers live in the server's account list as event accounts whose lotCode holds the encrypted
 * text, and that text is how a repeated deposit is recognised.
 */
#include "core/objects/lot_code_from_deposit.h"

#include "core/crypt/my_aes_crypt.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/protocol/s_utils.h"
#include "core/utils/log.h"

#include <QDateTime>

namespace {

const QString kTag = QStringLiteral("LotCodeFromDeposit");
// Counts decoded bytes, not characters: 64 bytes take 88 characters as padded Base64.
constexpr qsizetype kKeyPairLength = 64;

// A missing wallet and a wallet without an account both give null, so callers need just one test.
std::shared_ptr<Account> ownAccount(const std::shared_ptr<Wallet>& wallet) {
    return wallet ? wallet->walletAccount : nullptr;
}

Result<std::optional<QString>> optionalText(const Value& map, const char* key) {
    const Value value = SUtils::mapValue(map, key);
    if (value.is_null()) {
        return std::optional<QString>();
    }
    if (!value.is_string()) {
        return Result<std::optional<QString>>::failure(
            QStringLiteral("the value of '%1' is not a text").arg(QLatin1String(key)));
    }
    return std::optional<QString>(toQString(value));
}

}  // namespace

Result<LotCodeFromDeposit> LotCodeFromDeposit::fromMap(const Value& bodyMap,
                                                       const VotingEvent& event,
                                                       std::shared_ptr<ApiServer> server,
                                                       std::shared_ptr<Wallet> wallet) {
    using Failure = Result<LotCodeFromDeposit>;
    const Value sender = SUtils::mapValue(bodyMap, "Original-Sender");
    if (!sender.is_string()) {
        return Failure::failure(QStringLiteral("Original-Sender is missing or not a text"));
    }
    Result<std::optional<QString>> lotCodeEnc = optionalText(bodyMap, "Lot-Code~");
    Result<std::optional<QString>> publicKey = optionalText(bodyMap, "Original-Public-Key");
    Result<std::optional<QString>> from = optionalText(bodyMap, "From");
    // "From" is checked for its kind but not kept. When several members are wrong, the error
    // reported is the first in the order code, key, sender.
    if (!lotCodeEnc || !publicKey || !from) {
        return Failure::failure(!lotCodeEnc ? lotCodeEnc.error()
                                            : (!publicKey ? publicKey.error() : from.error()));
    }
    const QDateTime now = QDateTime::currentDateTime();
    Result<QDateTime> date = SUtils::mapParseDateTime(bodyMap, "Date", now);
    if (!date) {
        return Failure::failure(date.error());
    }

    LotCodeFromDeposit deposit;
    deposit.lotCodeEnc = *lotCodeEnc;
    deposit.depositorPublicKey = *publicKey;
    // A date that was read without failure but is not valid is replaced by the present time, so
    // the deposit still carries a usable one.
    deposit.date = date->isValid() ? ProfileTime::fromDateTime(*date) : ProfileTime::now();
    deposit.eventId = event.id;
    // Both pointer parameters are moved from here, so the code below has to go through
    // deposit.wallet.
    deposit.apiServer = std::move(server);
    deposit.wallet = std::move(wallet);

    const std::shared_ptr<Account> own = ownAccount(deposit.wallet);
    Log::d(kTag, QStringLiteral("myPubConcat:") + (own ? own->publicKeysConcat() : QString()));
    // Without both the code and the depositor's key there is nothing to try, and the deposit is
    // returned undecrypted.
    if (deposit.lotCodeEnc && deposit.depositorPublicKey) {
        deposit.createPublicKeysFromConcat();
        if (deposit.publicKeyX) {
            Result<QString> lotCode = deposit.decryptLotCode();
            if (lotCode) {
                deposit.lotCode = *lotCode;
            } else {
                // The error is logged and not returned; the caller sees it as an empty lotCode
                // beside a filled lotCodeEnc.
                Log::w(kTag, QStringLiteral("fromMap: ") + lotCode.error());
            }
        }
    }
    return deposit;
}

bool LotCodeFromDeposit::createPublicKeysFromConcat() {
    Log::d(kTag, QStringLiteral("_createPublicKeysFromConcat ..."));
    if (!depositorPublicKey) {
        return false;
    }
    // By default Qt skips characters outside the Base64 alphabet; the abort option makes a damaged
    // text fail instead of decoding to other bytes.
    auto decoded = QByteArray::fromBase64Encoding(
        depositorPublicKey->trimmed().toLatin1(),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kKeyPairLength) {
        Log::w(kTag, QStringLiteral("_createPublicKeysFromConcat: not a public key pair text"));
        return false;
    }
    Result<PublicKeyPair> keys = MyEcCrypt::createPublicKeysFromConcat(*decoded);
    if (!keys) {
        return false;
    }
    // The two keys are set together and only after every check has passed, so a false return
    // leaves both fields as they were.
    publicKeyEd = keys->ed;
    publicKeyX = keys->x;
    return true;
}

Result<QString> LotCodeFromDeposit::decryptLotCode() const {
    Log::d(kTag, QStringLiteral("_decryptLotCode ") + lotCodeEnc.value_or(QStringLiteral("null")));
    const std::shared_ptr<Account> own = ownAccount(wallet);
    if (!own || !own->keyPairX) {
        return Result<QString>::failure(QStringLiteral("No unlocked profile to decrypt with"));
    }
    if (!lotCodeEnc || !publicKeyX) {
        return Result<QString>::failure(QStringLiteral("Nothing to decrypt"));
    }
    // Decryption combines the profile's own X key pair with the depositor's public X key, which is
    // why both were required above.
    return MyAesCrypt::decryptMessage(*own->keyPairX, *lotCodeEnc, *publicKeyX);
}

bool LotCodeFromDeposit::wrongCodeAlreadySaved() const {
    if (!apiServer) {
        return false;
    }
    for (const auto& account : *apiServer->accounts) {
        // Two empty optionals compare equal, so a deposit without a code gets past this line for
        // each account that has no lotCode; the keyless test below then sorts out the real
        // markers.
        if (account->lotCode != lotCodeEnc) {
            continue;
        }
        // Equal encrypted texts are enough for a match, and the event is not compared.
        if (lotCodeEnc) {
            return true;
        }
        // A deposit without a code matches only the keyless marker of its event.
        const bool keyless = !account->privateKeyXEnc && !account->privateKeyEdEnc &&
                             !account->keyPairX.isHeld() && !account->lotCodeHash;
        if (keyless && account->eventId == eventId) {
            return true;
        }
    }
    return false;
}

void LotCodeFromDeposit::setAsWrong() {
    if (!apiServer || wrongCodeAlreadySaved()) {
        return;
    }
    // No keys and no code hash are set on the marker, as the keyless test in wrongCodeAlreadySaved
    // depends on their absence when the deposit has no code.
    auto marker = std::make_shared<Account>(Mode::event);
    marker->userId = QString::number(QDateTime::currentMSecsSinceEpoch());
    marker->eventId = eventId;
    marker->dateC = date;
    marker->lotCode = lotCodeEnc;
    // Filed on the live server before the wallet is looked at, so a second call in the same run
    // finds the marker even without a wallet.
    apiServer->accounts->push_back(marker);

    if (!wallet) {
        return;
    }
    // The marker must reach the stored profile, or the deposit is reported
    // again in every run: file it under the profile's entry for the server,
    // adding the server when the profile has none yet.
    std::shared_ptr<ApiServer> entry = wallet->getServerByUrl(apiServer->url);
    // A server without a public key text is not added to the profile; entry then stays null and
    // the marker remains on apiServer alone.
    if (!entry && apiServer->publicKeyConcatB64) {
        wallet->addServer(apiServer);
        entry = apiServer;
    }
    // This compares the list pointers, not their contents. When the profile's entry shares its
    // list with apiServer the marker is already in it, and a second push would file it twice.
    if (entry && entry->accounts != apiServer->accounts) {
        entry->accounts->push_back(marker);
    }
    (void)wallet->save();
}
