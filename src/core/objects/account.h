#pragma once
// One identity of the user towards a voting server: its signing and
// key-agreement pairs and, once the server knows it, its participant id; plus
// what was done with it (the lot code it came from, the votings it voted in).

#include "core/crypt/my_ec_crypt.h"
#include "core/objects/mode.h"
#include "core/protocol/request_parties.h"
#include "core/protocol/server_response.h"
#include "core/protocol/value.h"
#include "core/utils/result.h"
#include "core/utils/secret_bytes.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

class ApiServer;
class Voting;

// A local wall-clock time with microseconds, the form of the creation and
// change times in the profile text: "2026-02-02T18:05:59.250", with three more
// digits only when the microseconds are not zero. Kept as wall-clock fields so
// that a text read is written back exactly as it was.
class ProfileTime {
public:
    ProfileTime() = default;
    // `microsecond` counts below the milliseconds of `time` (0..999).
    ProfileTime(QDate date, QTime time, int microsecond = 0);

    [[nodiscard]] static ProfileTime now();
    // The local wall-clock time of `time`; its microseconds are zero.
    [[nodiscard]] static ProfileTime fromDateTime(const QDateTime& time);
    // ISO 8601; a time with a zone is taken over as local time.
    [[nodiscard]] static std::optional<ProfileTime> parse(const QString& text);

    [[nodiscard]] bool isValid() const { return date_.isValid() && time_.isValid(); }
    [[nodiscard]] QString toIso() const;
    [[nodiscard]] QDateTime toDateTime() const;
    [[nodiscard]] QDate date() const { return date_; }
    [[nodiscard]] QTime time() const { return time_; }
    [[nodiscard]] int microsecond() const { return microsecond_; }

    friend bool operator==(const ProfileTime& a, const ProfileTime& b) {
        return a.key() == b.key();
    }
    friend bool operator<(const ProfileTime& a, const ProfileTime& b) { return a.key() < b.key(); }
    friend bool operator>(const ProfileTime& a, const ProfileTime& b) { return b < a; }

private:
    [[nodiscard]] std::tuple<qint64, int, int> key() const {
        return {date_.toJulianDay(), time_.msecsSinceStartOfDay(), microsecond_};
    }
    QDate date_;
    QTime time_;
    int microsecond_ = 0;
};

// The slot of a key pair, used like std::optional<Pair>. It may hold only the
// decrypted private key: making the pair costs a scalar multiplication, and
// unlocking a profile decrypts the keys of every event account, of which a
// session uses few. The pair is made on the first test or use of the slot.
template <typename Pair>
class KeyPairSlot {
public:
    KeyPairSlot() = default;
    KeyPairSlot(std::nullopt_t) {}                                     // NOLINT
    KeyPairSlot(Pair pair) : pair_(std::move(pair)) {}                 // NOLINT
    KeyPairSlot(std::optional<Pair> pair) : pair_(std::move(pair)) {}  // NOLINT

    // Holds a 32-byte private key (X25519: the clamped key, Ed25519: the seed).
    void setPrivateKey(SecretBytes key) {
        pair_.reset();
        privateKey_ = std::move(key);
    }
    void reset() {
        pair_.reset();
        privateKey_.reset();
    }

    // Whether a pair or its private key is held; never makes the pair.
    [[nodiscard]] bool isHeld() const { return pair_.has_value() || privateKey_.has_value(); }
    // The private key bytes, without making the pair; null when nothing is held.
    [[nodiscard]] const SecretBytes* privateKeyBytes() const {
        if (pair_) {
            if constexpr (std::is_same_v<Pair, KeyPairX>) {
                return &pair_->privateKey();
            } else {
                return &pair_->seed();
            }
        }
        return privateKey_ ? &*privateKey_ : nullptr;
    }

    [[nodiscard]] bool has_value() const { return _make(); }
    explicit operator bool() const { return _make(); }
    // Unlike std::optional, an empty slot throws instead of being undefined.
    [[nodiscard]] const Pair& value() const {
        if (!_make()) {
            throw std::bad_optional_access();
        }
        return *pair_;
    }
    const Pair& operator*() const { return value(); }
    const Pair* operator->() const { return &value(); }

private:
    bool _make() const {
        if (pair_) {
            return true;
        }
        if (!privateKey_) {
            return false;
        }
        Result<Pair> made = [this]() -> Result<Pair> {
            if constexpr (std::is_same_v<Pair, KeyPairX>) {
                return MyEcCrypt::createKeyPairXFromSeed(privateKey_->view());
            } else {
                return MyEcCrypt::createKeyPairEdFromSeed(privateKey_->view());
            }
        }();
        if (!made) {
            return false;
        }
        pair_ = std::move(made).value();
        privateKey_.reset();
        return true;
    }

    mutable std::optional<Pair> pair_;
    mutable std::optional<SecretBytes> privateKey_;
};

// What the decrypted content of a lot gives: the participant id and the
// credential to submit with the new keys, or why it could not be read.
struct Credential {
    std::optional<QString> participantId;
    std::optional<QString> credential;
    std::optional<QString> error;
};

// The result of checking the own keys on a server: none when the account has
// no participant id, true/false when the server's participant data was read
// (false also when it holds no key), else the failed answer.
using PubKeyCheck = std::variant<std::monostate, bool, ServerResponse>;

class Account : public std::enable_shared_from_this<Account>, public RequestSigner {
public:
    explicit Account(Mode mode = Mode::event) : mode(mode) {}

    std::optional<QString> userId;
    std::optional<QString> userIdEnc;
    QString name;
    Mode mode = Mode::event;
    // Submitted with the keys; never stored.
    std::optional<QString> credential;
    std::optional<QString> privateKeyXEnc;
    std::optional<QString> privateKeyEdEnc;
    KeyPairSlot<KeyPairEd> keyPairEd;
    KeyPairSlot<KeyPairX> keyPairX;
    std::optional<bool> pubKeysOnServerValid;
    std::optional<QString> eventId;
    // The redeemed code, or for a wrong-code marker the encrypted deposited code.
    std::optional<QString> lotCode;
    std::optional<QString> lotCodeHash;
    QStringList votings;
    std::optional<ProfileTime> dateC;
    std::optional<ProfileTime> dateU;

    [[nodiscard]] std::optional<PublicKeyX> publicKeyX() const;
    [[nodiscard]] std::optional<PublicKeyEd> publicKeyEd() const;
    // The public key pair text carried in messages; empty while a pair is missing.
    [[nodiscard]] QString publicKeysConcat() const override;
    [[nodiscard]] std::optional<QString> senderId() const override { return userId; }
    [[nodiscard]] const KeyPairEd* signingKeyPair() const override {
        return keyPairEd ? &*keyPairEd : nullptr;
    }
    // MD5 of the X25519 public key as 32 hexadecimal digits: the profile id of
    // the wallet account. Empty without the key pair. (The name's spelling is
    // deliberate: it is the established name of this id.)
    [[nodiscard]] QString walledId() const;
    // The name, else the participant id, else "".
    [[nodiscard]] QString title() const;
    // An event record without keys that remembers a deposited code the
    // profile could not decrypt.
    [[nodiscard]] bool isWrongCodeMarker() const;

    // The account record of the profile text. A value of the wrong kind or a
    // time that does not parse makes the record unreadable.
    [[nodiscard]] static Result<std::shared_ptr<Account>> fromMap(const Value& map);
    // The record in wallet form or event form. The event form carries the
    // participant id encrypted, so an id not encrypted yet is encrypted with
    // `pwdBytes` first.
    [[nodiscard]] Value toMap(bool isWallet, const std::optional<PwdBytes>& pwdBytes);

    // New random pairs (replacing any earlier ones); the encrypted keys stay.
    bool createNewKeys();
    // The private keys encrypted with the password into the *_ENC fields.
    bool encryptKeys(const PwdBytes& pwdBytes);
    // Opens the encrypted keys; a wrong password fails and changes nothing.
    bool decryptKeys(const PwdBytes& pwdBytes);
    bool encryptUserId(const PwdBytes& pwdBytes);
    bool decryptUserId(const PwdBytes& pwdBytes);

    // `text` in the message field format, for the server's X25519 key.
    [[nodiscard]] Result<QString> encryptServerMessage(const QString& text,
                                                       const ApiServer& server) const;
    // Both pairs in memory, or both private keys encrypted.
    [[nodiscard]] bool isValidAccount() const;

    void setLotCode(const QString& code);
    [[nodiscard]] bool compareLotCode(const QString& code) const;

    // Reads the participant id and credential from the content of a lot,
    // encrypted by the server for this account's X25519 key.
    [[nodiscard]] Credential decryptCredentialFromLotContent(const ApiServer& server,
                                                             const QString& content) const;

    void saveVoted(const Voting& voting);
    [[nodiscard]] bool isVoted(const Voting& voting) const;

    // The asynchronous operations need the account owned by a shared_ptr:
    // the request keeps it alive while it waits.

    // Submits the account's keys with its credential, signed by the account.
    [[nodiscard]] QCoro::Task<ServerResponse> submitIdToServer(std::shared_ptr<ApiServer> server);
    // Asks the server which keys it holds for the participant id.
    [[nodiscard]] QCoro::Task<PubKeyCheck> checkUsersPubKeyOnServer(
        std::shared_ptr<ApiServer> server);
};
