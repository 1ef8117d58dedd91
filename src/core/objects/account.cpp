/*
 * Holds one participant's or wallet owner's record: key pairs, id, lot code, list of votings and
 * dates, in clear and password-encrypted form side by side. fromMap fills the encrypted fields
 * from a stored record without opening them; decryptKeys and decryptUserId then need the password
 * to fill the clear ones, and encryptKeys and encryptUserId go the other way before toMap writes
 * the record back. Server traffic builds on the clear keys: submitIdToServer encrypts the
 * credential that was found in lot content, and checkUsersPubKeyOnServer compares the server's
 * copy of the public keys with the held ones. Expected failures come back as a Result, a false or
 * a response with an error message, mostly with a log entry.
 */
#include "core/objects/account.h"

#include "core/crypt/my_aes_crypt.h"
#include "core/objects/api_server.h"
#include "core/objects/participant_data.h"
#include "core/objects/voting.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/key_submission.h"
#include "core/protocol/message_type/participant_details_request.h"
#include "core/protocol/s_utils.h"
#include "core/protocol/yaml_converter.h"
#include "core/utils/log.h"

#include <QStringDecoder>

#include <chrono>
#include <cstdio>
#include <exception>

namespace {

// Whether the YAML value that starts at `at` (after its key and ": ") is a
// plain scalar, not a quoted text, a block text or a collection.
bool isPlainValueAt(const QString& text, qsizetype at) {
    // Extra blanks after the key are skipped, so "credential:   '7'" is judged by its quote and
    // not by a space.
    while (at < text.size() && text[at] == u' ') {
        ++at;
    }
    if (at >= text.size()) {
        return false;
    }
    // The first character decides. A line break counts as not plain, since the value then starts
    // on a later line and a letter put in here would change the structure of the text.
    return !QStringLiteral("'\"|>[{&*!\n\r").contains(text[at]);
}

const QString kTag = QStringLiteral("Account");
constexpr qsizetype kKeyLength = 32;

QString flagText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// An absent text becomes a null member, which recordText reads back as absent, so the round trip
// keeps the difference between none and an empty text.
Value optionalText(const std::optional<QString>& text) {
    return text ? toValue(*text) : Value();
}

// An invalid time is written as null like a missing one; otherwise the record would carry a text
// that recordTime refuses, and the whole profile would fail to load.
Value timeValue(const std::optional<ProfileTime>& time) {
    return time && time->isValid() ? toValue(time->toIso()) : Value();
}

// An optional text of the record, trimmed; none when missing. A
// number or flag is taken as its text: an id written without quotes by
// another program must not make the whole profile unreadable.
Result<std::optional<QString>> recordText(const Value& map, const char* key) {
    const Value value = SUtils::mapValue(map, key);
    if (value.is_null()) {
        return std::optional<QString>();
    }
    if (value.is_number() || value.is_boolean()) {
        return std::optional<QString>(SUtils::textForm(value));
    }
    if (!value.is_string()) {
        return Result<std::optional<QString>>::failure(
            QStringLiteral("the value of '%1' is not a text").arg(QLatin1String(key)));
    }
    return std::optional<QString>(toQString(value));
}

// Missing and malformed are kept apart: a missing time is a success that holds none, while a text
// that ProfileTime::parse refuses is a failure naming the key and the text.
Result<std::optional<ProfileTime>> recordTime(const Value& map, const char* key) {
    Result<std::optional<QString>> text = recordText(map, key);
    if (!text) {
        return Result<std::optional<ProfileTime>>::failure(text.error());
    }
    if (!*text) {
        return std::optional<ProfileTime>();
    }
    std::optional<ProfileTime> time = ProfileTime::parse(**text);
    if (!time) {
        return Result<std::optional<ProfileTime>>::failure(
            QStringLiteral("the value of '%1' is not a valid time: %2")
                .arg(QLatin1String(key), **text));
    }
    return time;
}

Result<QByteArray> fromBase64(const QString& text) {
    // The abort flag matters: without it Qt skips characters outside the alphabet and returns
    // bytes of a damaged text. Characters beyond Latin-1 become "?" in toLatin1(), which is
    // outside the alphabet too, so they also end in the failure.
    auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return Result<QByteArray>::failure(QStringLiteral("FormatException: Invalid Base64"));
    }
    return std::move(decoded.decoded);
}

// A key at rest opened with the password; it must give 32 bytes.
Result<SecretBytes> decryptPrivateKey(const QString& stored, const PwdBytes& pwdBytes) {
    Result<QByteArray> bytes = fromBase64(stored);
    if (!bytes) {
        return Result<SecretBytes>::failure(bytes.error());
    }
    Result<SecretBytes> key = MyAesCrypt::decryptKey(*bytes, pwdBytes);
    // The length is only looked at after a successful decryption; a failed one is returned with
    // its own error.
    if (key && qsizetype(key->size()) != kKeyLength) {
        return Result<SecretBytes>::failure(
            QStringLiteral("Invalid key length: %1").arg(key->size()));
    }
    return key;
}

// Shared by the two private keys and the participant id, so that each is stored in the same form:
// encrypted with the password, then Base64.
Result<QString> encryptToB64(QByteArrayView clear, const PwdBytes& pwdBytes) {
    Result<QByteArray> stored = MyAesCrypt::encryptKey(clear, pwdBytes);
    if (!stored) {
        return Result<QString>::failure(stored.error());
    }
    return QString::fromLatin1(stored->toBase64());
}

// The text form of a member of the lot content; none when missing, none or blank.
std::optional<QString> contentMember(const Value& map, const char* key) {
    // Numbers and flags are accepted through their text form, so "participant_id: 17" gives "17".
    // The caller cannot tell a blank member from a missing one, and need not.
    const Value value = SUtils::mapValue(map, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    const QString text = SUtils::textForm(value).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

// Gives errors found before any request the same type as a server's answer, so callers of the two
// coroutines below handle both in one way.
ServerResponse failedBeforeSending(const QString& error) {
    ServerResponse response;
    response.setErrorMessage(error);
    return response;
}

}  // namespace

// ---------------------------------------------------------------------------
// ProfileTime

ProfileTime::ProfileTime(QDate date, QTime time, int microsecond)
    : date_(date), time_(time), microsecond_(microsecond) {}

ProfileTime ProfileTime::now() {
    // The clock is read once and then split, so the parts belong to the same instant:
    // 1700000000123456 microseconds give 1700000000123 milliseconds for the date and time, and 456
    // as the remainder that QDateTime cannot hold.
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(sinceEpoch / 1000, Qt::LocalTime);
    return ProfileTime(local.date(), local.time(), int(sinceEpoch % 1000));
}

// The instant is turned into local wall-clock time and its zone is dropped, as everywhere in this
// type; a time given in UTC therefore shows other digits afterwards unless local time is UTC.
ProfileTime ProfileTime::fromDateTime(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    return ProfileTime(local.date(), local.time());
}

std::optional<ProfileTime> ProfileTime::parse(const QString& text) {
    // The form this program writes is read directly: YYYY-MM-DDTHH:MM:SS,
    // optionally a point and 1 to 6 fraction digits, no zone.
    const auto digits = [&text](qsizetype from, qsizetype count) {
        // Returns -1 as soon as a character is not an ASCII digit. The caller must make sure that
        // the range lies inside the text; at most six digits are read, so the int cannot overflow.
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') {
                return -1;
            }
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const qsizetype size = text.size();
    const qsizetype fractionDigits = size > 20 ? size - 20 : 0;
    // The order of the tests protects the indexing: size >= 19 comes before the fixed positions,
    // and the upper bound of 26 before the fraction is read. A trailing zone, as in
    // "2024-01-02T03:04:05Z", fails at position 19 and goes to the general parser below.
    const bool ownForm = size >= 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' &&
                         text[13] == u':' && text[16] == u':' &&
                         (size == 19 || (text[19] == u'.' && size >= 21 && size <= 26)) &&
                         (fractionDigits == 0 || digits(20, fractionDigits) >= 0);
    if (ownForm) {
        int micros = fractionDigits > 0 ? digits(20, fractionDigits) : 0;
        // Scales the fraction to microseconds: ".5" starts as 5 with one digit, is multiplied by
        // ten five times and gives 500000, so 500 ms and 0 µs. ".123456" needs no scaling and
        // gives 123 ms and 456 µs.
        for (qsizetype n = fractionDigits; n < 6; ++n) {
            micros *= 10;
        }
        const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
        const QTime time(digits(11, 2), digits(14, 2), digits(17, 2), micros / 1000);
        // The year needs its own test because QDate accepts negative years, so the -1 of a
        // non-digit would pass as a valid date. In the other fields -1 already makes the date or
        // time invalid. A text in this form with impossible values, such as month 13, is refused
        // here and not tried again by the general parser.
        if (digits(0, 4) < 0 || !date.isValid() || !time.isValid()) {
            return std::nullopt;
        }
        return ProfileTime(date, time, micros % 1000);
    }
    const std::optional<QDateTime> parsed = SUtils::parseDateTime(text);
    if (!parsed) {
        return std::nullopt;
    }
    return fromDateTime(*parsed);
}

QString ProfileTime::toIso() const {
    char buffer[40];
    // Milliseconds are written even when they are zero, which keeps the text in the form that
    // parse() reads directly.
    const int written = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d",
                                      date_.year(), date_.month(), date_.day(), time_.hour(),
                                      time_.minute(), time_.second(), time_.msec());
    QString text = QString::fromLatin1(buffer, written);
    // The microseconds follow the milliseconds without a separator and padded to three digits: 123
    // ms and 7 µs become ".123007". Without the padding, ".1237" would be read back as 123 ms and
    // 700 µs.
    if (microsecond_ != 0) {
        std::snprintf(buffer, sizeof buffer, "%03d", microsecond_);
        text += QLatin1String(buffer);
    }
    return text;
}

// The microseconds are lost here, as QDateTime stops at milliseconds; use toIso() where the exact
// value must survive.
QDateTime ProfileTime::toDateTime() const {
    return QDateTime(date_, time_, Qt::LocalTime);
}

// ---------------------------------------------------------------------------
// Account

std::optional<PublicKeyX> Account::publicKeyX() const {
    if (!keyPairX) {
        return std::nullopt;
    }
    return keyPairX->publicKey();
}

std::optional<PublicKeyEd> Account::publicKeyEd() const {
    if (!keyPairEd) {
        return std::nullopt;
    }
    return keyPairEd->publicKey();
}

// The Ed key comes first, then the X key. checkUsersPubKeyOnServer compares this text as a whole
// with the server's, so the order is part of the format. It is empty unless both pairs are there.
QString Account::publicKeysConcat() const {
    if (!keyPairEd || !keyPairX) {
        return {};
    }
    return MyEcCrypt::concatPublicKeys(keyPairEd->publicKey(), keyPairX->publicKey());
}

// Derived from the X public key alone, so it stays the same when the name or id changes and
// becomes another one when createNewKeys succeeds.
QString Account::walledId() const {
    if (!keyPairX) {
        return {};
    }
    return MyEcCrypt::hashFromPublicKeyX(keyPairX->publicKey());
}

QString Account::title() const {
    if (!name.isEmpty()) {
        return name;
    }
    return userId.value_or(QString());
}

// A marker is an event account that has a lot code and nothing else: no hash and no key in either
// form. setLotCode sets the hash together with the code, so an account that went through it does
// not count as one.
bool Account::isWrongCodeMarker() const {
    return mode == Mode::event && lotCode && !lotCodeHash && !privateKeyXEnc && !privateKeyEdEnc &&
           !keyPairX.isHeld() && !keyPairEd.isHeld();
}

// The first unreadable member fails the whole record, so the caller gets either a complete account
// or an error. No password is needed: encrypted members are taken over as stored.
Result<std::shared_ptr<Account>> Account::fromMap(const Value& map) {
    using Failure = Result<std::shared_ptr<Account>>;
    if (!map.is_object()) {
        return Failure::failure(QStringLiteral("an account record is not a map"));
    }
    const Value modeValue = SUtils::mapValue(map, "MODE");
    // A missing or non-text MODE is passed on as an empty text, which leaves the choice to
    // modeFromText.
    const Mode mode = modeFromText(modeValue.is_string() ? toQString(modeValue) : QString());
    // Made as a shared object because the coroutines below get hold of their account through
    // weak_from_this().
    auto account = std::make_shared<Account>(mode);

    // Pairs each key with the field it fills. USER_ID~ is the encrypted id and USER_ID the clear
    // one; a record may have either, depending on how toMap wrote it.
    const std::pair<const char*, std::optional<QString>*> texts[] = {
        {"USER_ID~", &account->userIdEnc},
        {"USER_ID", &account->userId},
        {"PRIVATE_KEY_X_ENC", &account->privateKeyXEnc},
        {"PRIVATE_KEY_ED_ENC", &account->privateKeyEdEnc},
        {"EVENT_ID", &account->eventId},
        {"LOT_CODE~", &account->lotCode},
        {"LOT_CODE_HASH", &account->lotCodeHash},
    };
    for (const auto& [key, field] : texts) {
        Result<std::optional<QString>> text = recordText(map, key);
        if (!text) {
            return Failure::failure(text.error());
        }
        *field = std::move(text).value();
    }
    Result<std::optional<QString>> name = recordText(map, "NAME");
    if (!name) {
        return Failure::failure(name.error());
    }
    account->name = name->value_or(QString());

    for (const auto& [key, field] :
         {std::pair{"DATE_C", &account->dateC}, std::pair{"DATE_U", &account->dateU}}) {
        Result<std::optional<ProfileTime>> time = recordTime(map, key);
        if (!time) {
            return Failure::failure(time.error());
        }
        *field = *time;
    }

    // A missing VOTINGS, or one that is not a list, leaves the list empty and is no error. Null
    // entries are skipped and numbers are taken as text, so that isVoted can compare them with a
    // voting's id.
    const auto votings = map.find("VOTINGS");
    if (votings != map.end() && votings->is_array()) {
        for (const Value& voting : *votings) {
            if (!voting.is_null()) {
                account->votings.append(SUtils::textForm(voting));
            }
        }
    }
    return account;
}

// Writes one of two layouts. The wallet layout has the name and the id in clear and ignores the
// password; the other prefers the encrypted id and adds the lot code hash, event and votings. Not
// const, because a missing encrypted id is made here and stays in the account.
Value Account::toMap(bool isWallet, const std::optional<PwdBytes>& pwdBytes) {
    Value map = Value::object();
    if (isWallet) {
        map["PRIVATE_KEY_X_ENC"] = optionalText(privateKeyXEnc);
        map["PRIVATE_KEY_ED_ENC"] = optionalText(privateKeyEdEnc);
        map["USER_ID"] = optionalText(userId);
        map["NAME"] = toValue(name);
        map["DATE_C"] = timeValue(dateC);
        map["DATE_U"] = timeValue(dateU);
        map["MODE"] = toValue(modeToText(mode));
        return map;
    }

    bool idInClear = false;
    // An encrypted id that already exists is written as it stands. After a change of userId,
    // encryptUserId must run again, or the old id is saved.
    if (!userIdEnc && userId) {
        if (pwdBytes) {
            encryptUserId(*pwdBytes);
        }
        // Without the password the id would be lost; the reader also takes
        // it in the clear.
        idInClear = !userIdEnc;
        if (idInClear) {
            Log::w(kTag, QStringLiteral("toMap: participant id not encrypted, no password"));
        }
    }
    map["USER_ID~"] = optionalText(userIdEnc);
    map["PRIVATE_KEY_X_ENC"] = optionalText(privateKeyXEnc);
    map["PRIVATE_KEY_ED_ENC"] = optionalText(privateKeyEdEnc);
    map["DATE_C"] = timeValue(dateC);
    map["DATE_U"] = timeValue(dateU);
    map["MODE"] = toValue(modeToText(mode));
    map["LOT_CODE_HASH"] = optionalText(lotCodeHash);
    // A marker keeps the deposited code it stands for (still encrypted), so
    // that the same deposit is recognised in later runs. A redeemed code is
    // kept as its hash only.
    if (isWrongCodeMarker()) {
        map["LOT_CODE~"] = toValue(*lotCode);
    }
    if (eventId) {
        map["EVENT_ID"] = toValue(*eventId);
    }
    if (!votings.isEmpty()) {
        Value list = Value::array();
        for (const QString& voting : votings) {
            list.push_back(toValue(voting));
        }
        map["VOTINGS"] = std::move(list);
    }
    // Read back by fromMap through its USER_ID entry.
    if (idInClear) {
        map["USER_ID"] = toValue(*userId);
    }
    return map;
}

bool Account::createNewKeys() {
    Log::d(kTag, QStringLiteral("createNewKeys ..."));
    // Both pairs are made in locals first, so a failure leaves the account with the keys it had.
    std::optional<KeyPairX> x = MyEcCrypt::createKeyPairX();
    std::optional<KeyPairEd> ed = MyEcCrypt::createKeyPairEd();
    if (!x || !ed) {
        Log::e(kTag, QStringLiteral("createNewKeys error: no key pair made"));
        return false;
    }
    keyPairX = std::move(x);
    keyPairEd = std::move(ed);
    Log::d(kTag, QStringLiteral("createNewKeys OK"));
    // The encrypted key texts are not touched here: until encryptKeys has run, toMap would write
    // those of the earlier keys, or none.
    dateC = ProfileTime::now();
    dateU = dateC;
    return true;
}

bool Account::encryptKeys(const PwdBytes& pwdBytes) {
    const SecretBytes* x = keyPairX.privateKeyBytes();
    const SecretBytes* ed = keyPairEd.privateKeyBytes();
    if (x == nullptr || ed == nullptr) {
        Log::e(kTag, QStringLiteral("encryptKeys; error:a key pair is missing"));
        return false;
    }
    Result<QString> xEnc = encryptToB64(x->view(), pwdBytes);
    // When the first encryption failed, its result is copied here and the second is not tried.
    // Both fields are assigned only after both succeeded, so the stored texts always belong to the
    // same password.
    Result<QString> edEnc = xEnc ? encryptToB64(ed->view(), pwdBytes) : xEnc;
    if (!xEnc || !edEnc) {
        Log::e(kTag, QStringLiteral("encryptKeys; error:") + (xEnc ? edEnc.error() : xEnc.error()));
        return false;
    }
    privateKeyXEnc = *xEnc;
    privateKeyEdEnc = *edEnc;
    // Encrypted keys are not logged: with the log they would allow guessing
    // the password offline.
    Log::d(kTag, QStringLiteral("encryptKeys: X: <%1 characters>").arg(xEnc->size()));
    Log::d(kTag, QStringLiteral("encryptKeys: OK -> return true"));
    return true;
}

bool Account::decryptKeys(const PwdBytes& pwdBytes) {
    // An account without both stored keys is a plain false without a log entry, unlike a failed
    // decryption.
    if (!privateKeyXEnc || !privateKeyEdEnc) {
        return false;
    }
    // Both keys are opened before either is kept: a wrong password changes nothing.
    Result<SecretBytes> x = decryptPrivateKey(*privateKeyXEnc, pwdBytes);
    Result<SecretBytes> ed = x ? decryptPrivateKey(*privateKeyEdEnc, pwdBytes) : x;
    if (!x || !ed) {
        Log::e(kTag, QStringLiteral("encryptKeys; error:") + (x ? ed.error() : x.error()));
        return false;
    }
    keyPairX.setPrivateKey(std::move(x).value());
    keyPairEd.setPrivateKey(std::move(ed).value());
    Log::d(kTag, QStringLiteral("decryptKeys for ") + userId.value_or(QStringLiteral("null")) +
                     QStringLiteral(": OK"));
    return true;
}

bool Account::encryptUserId(const PwdBytes& pwdBytes) {
    if (!userId) {
        return false;
    }
    // The id goes through the same encryption as the keys, as UTF-8 bytes, which decryptUserId
    // turns back into text.
    Result<QString> encrypted = encryptToB64(userId->toUtf8(), pwdBytes);
    if (!encrypted) {
        Log::e(kTag, QStringLiteral("encryptUserId; error: ") + encrypted.error());
        return false;
    }
    userIdEnc = *encrypted;
    return true;
}

// An account without an encrypted id has nothing to open and counts as a success; userId is then
// whatever it was, possibly none. On failure userId is left unchanged as well.
bool Account::decryptUserId(const PwdBytes& pwdBytes) {
    if (!userIdEnc) {
        return true;
    }
    Result<QByteArray> bytes = fromBase64(*userIdEnc);
    // A Base64 error is carried over into the second result, so the one test below covers both
    // steps.
    Result<SecretBytes> clear = bytes ? MyAesCrypt::decryptKey(*bytes, pwdBytes)
                                      : Result<SecretBytes>::failure(bytes.error());
    if (!clear) {
        Log::e(kTag, QStringLiteral("decryptUserId; error: ") + clear.error());
        return false;
    }
    QStringDecoder decoder(QStringConverter::Utf8);
    userId = QString(decoder.decode(clear->view()));
    return true;
}

// Needs the account's own X pair and the server's X public key, the same two that
// decryptCredentialFromLotContent uses for the opposite direction. After loading a record,
// decryptKeys must have run.
Result<QString> Account::encryptServerMessage(const QString& text, const ApiServer& server) const {
    if (!keyPairX) {
        return Result<QString>::failure(QStringLiteral("The account has no X25519 key pair"));
    }
    if (!server.publicKeyX) {
        return Result<QString>::failure(QStringLiteral("The server's public key is not known"));
    }
    return MyAesCrypt::encryptMessage(*keyPairX, text, *server.publicKeyX);
}

bool Account::isValidAccount() const {
    // The two keys must be present in the same form: both held or both encrypted. One held key
    // beside one encrypted key is not enough. Whether the encrypted ones can be opened is not
    // tested.
    const bool valid = (keyPairX.isHeld() && keyPairEd.isHeld()) ||
                       (privateKeyXEnc.has_value() && privateKeyEdEnc.has_value());
    Log::d(kTag, QStringLiteral("isValidAccount: ") + flagText(valid));
    return valid;
}

// The clear code stays in memory for this run; with the hash set, toMap writes LOT_CODE_HASH and
// leaves LOT_CODE~ out.
void Account::setLotCode(const QString& code) {
    lotCode = code;
    lotCodeHash = MyEcCrypt::hashSha256AsB64(code);
}

// Hashes are compared, so the code must match exactly, spaces and case included. A wrong-code
// marker has no hash and therefore matches no code here.
bool Account::compareLotCode(const QString& code) const {
    if (!lotCodeHash) {
        return false;
    }
    return MyEcCrypt::hashSha256AsB64(code) == *lotCodeHash;
}

Credential Account::decryptCredentialFromLotContent(const ApiServer& server,
                                                    const QString& content) const {
    Credential result;
    if (!keyPairX || !server.publicKeyX) {
        result.error = QStringLiteral("Lot content cannot be decrypted: a key is missing");
        return result;
    }
    Result<QString> clear = MyAesCrypt::decryptMessage(*keyPairX, content, *server.publicKeyX);
    if (!clear) {
        result.error = clear.error();
        return result;
    }
    // The letter keeps a plain credential such as 0042 or true a text for the
    // reader; it is taken off again below. A quoted or block value is a text
    // already, and a letter in front of its quote would become part of it.
    QString text = clear->trimmed();
    // The 12 used below is the length of "credential: ". For "credential: 0042" the letter makes
    // it "credential: A0042", which the reader returns as the text "A0042", and removing the
    // letter gives 0042 with its leading zeros. A plain A17 becomes AA17 and comes back as A17.
    const qsizetype at = text.indexOf(QStringLiteral("credential: "));
    if (at >= 0 && isPlainValueAt(text, at + 12)) {
        text.insert(at + 12, QLatin1Char('A'));
    }
    Result<Value> map = YamlConverter::_toMap(text);
    if (!map) {
        result.error = map.error();
        return result;
    }
    if (!map->is_object()) {
        result.error = QStringLiteral("The lot content is not a map");
        return result;
    }
    result.participantId = contentMember(*map, "participant_id");
    std::optional<QString> credential = contentMember(*map, "credential");
    if (credential && credential->startsWith(QLatin1Char('A'))) {
        credential->remove(0, 1);
    }
    // A member that is missing stays absent, so that the redemption stops
    // instead of submitting a placeholder.
    if (credential && !credential->isEmpty()) {
        result.credential = std::move(credential);
    }
    return result;
}

// Recording the same voting twice keeps a single entry, but the change date moves each time. Only
// the object in memory changes; saving is up to the caller.
void Account::saveVoted(const Voting& voting) {
    if (!votings.contains(voting.id)) {
        votings.append(voting.id);
    }
    dateU = ProfileTime::now();
}

bool Account::isVoted(const Voting& voting) const {
    return votings.contains(voting.id);
}

QCoro::Task<ServerResponse> Account::submitIdToServer(std::shared_ptr<ApiServer> server) {
    // Keeps the account alive while the request is awaited, even if every other owner lets go of
    // it. The account must already be owned by a shared_ptr, otherwise lock() gives null and the
    // call ends with an error.
    std::shared_ptr<Account> self = weak_from_this().lock();
    if (!self || !server) {
        co_return failedBeforeSending(QStringLiteral("submitIdToServer: no account or server"));
    }
    if (!self->credential) {
        co_return failedBeforeSending(QStringLiteral("Credential may not be null"));
    }
    Result<QString> credentialEnc = self->encryptServerMessage(*self->credential, *server);
    if (!credentialEnc) {
        co_return failedBeforeSending(QStringLiteral("submitIdToServer: ") + credentialEnc.error());
    }
    Value map = keySubmission(*credentialEnc, self->eventId);
    // The temporary controller lives until the end of this full expression, so it outlasts the
    // awaited request.
    co_return co_await HttpController().serverRequestSigned(self, std::move(map), server,
                                                            QStringLiteral("submitIdToServer"));
}

QCoro::Task<PubKeyCheck> Account::checkUsersPubKeyOnServer(std::shared_ptr<ApiServer> server) {
    std::shared_ptr<Account> self = weak_from_this().lock();
    // Without a participant id there is nothing to ask the server, so the default result is
    // returned and no request is made.
    if (!self || !self->userId) {
        co_return PubKeyCheck();
    }
    if (!server) {
        co_return PubKeyCheck(
            failedBeforeSending(QStringLiteral("checkUsersPubKeyOnServer: no server")));
    }
    Value map = participantDetailsRequest(*self->userId);
    ServerResponse response = co_await HttpController().serverRequestSigned(
        self, std::move(map), server, QStringLiteral("checkUsersPubKeyOnServer"));
    // The order counts: bodyMap is tested before it is opened, and the member's presence before it
    // is indexed below. The whole response is handed back so that the caller can see the reason.
    if (!response.isOk(QStringLiteral("checkUsersPubKeyOnServer")) || !response.bodyMap ||
        !response.bodyMap->contains("Participant-Data")) {
        co_return PubKeyCheck(std::move(response));
    }
    Result<ParticipantData> data =
        ParticipantData::fromMap((*response.bodyMap)["Participant-Data"]);
    // The exchange itself succeeded but its content is unreadable; the response is turned into an
    // error so that it is not mistaken for a key that differs.
    if (!data) {
        response.setErrorMessage(QStringLiteral("Participant-Data: ") + data.error());
        co_return PubKeyCheck(std::move(response));
    }
    const QString own = self->publicKeysConcat();
    Log::d(kTag, QStringLiteral("checkUsersPubKeyOnServer; participantData.publicKey; ") +
                     data->publicKey.value_or(QStringLiteral("null")) +
                     QStringLiteral("; publicKeysConcat:") + own);
    // A record without a public key is a mismatch, not an error. The test for a value must stay
    // first, as reading an empty optional is undefined.
    const bool matches = data->publicKey.has_value() && *data->publicKey == own;
    response.result = *data;
    co_return PubKeyCheck(matches);
}
