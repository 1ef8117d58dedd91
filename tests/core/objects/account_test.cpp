/*
 * Checks an account from the creation of its keys to its requests to the voting server. The first
 * part works in memory: profile times, derived values, keys and participant id encrypted under a
 * password, and credentials read from encrypted lot content. The request tests run the account
 * against a fake server whose handlers choose the reply, and then look at the result and at what
 * the server received. An account read from a profile holds only encrypted keys, and its key pairs
 * are absent until decryptKeys succeeds.
 */
#include "core/objects/account.h"
#include "core/crypt/my_aes_crypt.h"
#include "core/objects/api_server.h"
#include "core/objects/participant_data.h"
#include "core/objects/voting.h"
#include "support/fake_voting_server.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

const PwdBytes kPwd = pwdBytesFromText(QStringLiteral("Geheim 1"));

// Gives a new account with both key pairs held in the clear, as it is before encryptKeys is called
// for storage.
std::shared_ptr<Account> accountWithKeys(Mode mode = Mode::event) {
    auto account = std::make_shared<Account>(mode);
    EXPECT_TRUE(account->createNewKeys());
    return account;
}

}  // namespace

TEST(ProfileTime, ReadsAndWritesTheProfileTextForm) {
    const struct {
        const char* text;
        const char* written;  // null: not a time
    } cases[] = {
        {"2026-02-02T18:05:59.250", "2026-02-02T18:05:59.250"},
        {"2026-02-02T18:05:59.250005", "2026-02-02T18:05:59.250005"},
        {"2026-02-02T18:05:59.000100", "2026-02-02T18:05:59.000100"},
        {"2026-02-02T18:05:59.250000", "2026-02-02T18:05:59.250"},
        {"2026-02-02T18:05:59", "2026-02-02T18:05:59.000"},
        {"2026-02-02T18:05:59.1", "2026-02-02T18:05:59.100"},
        {"2026-02-02 18:05", "2026-02-02T18:05:00.000"},
        {"2026-13-02T18:05:59.000", nullptr},
        {"2026-02-02T25:05:59.000", nullptr},
        {"2026-02-02T18:05:59.x", nullptr},
        {"yesterday", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // The written form has three decimals, and six only if the microseconds need them: .250000
        // becomes .250 while .250005 stays. Shorter input is filled up, so .1 becomes .100 and a
        // missing second becomes 00.
        const std::optional<ProfileTime> time = ProfileTime::parse(QLatin1String(c.text));
        if (c.written == nullptr) {
            EXPECT_FALSE(time) << c.text;
            continue;
        }
        ASSERT_TRUE(time) << c.text;
        EXPECT_EQ(time->toIso(), QLatin1String(c.written)) << c.text;
    }
    // A time with a zone becomes the local wall-clock time.
    const QDateTime utc(QDate(2026, 2, 2), QTime(18, 5, 59, 250), Qt::UTC);
    // QDateTime compares points in time, not the clock text, so this holds in whatever time zone
    // the test runs.
    EXPECT_EQ(ProfileTime::parse(QStringLiteral("2026-02-02T18:05:59.250Z"))->toDateTime(), utc);
    // The two differ by one microsecond, which a comparison in milliseconds would miss.
    EXPECT_LT(*ProfileTime::parse(QStringLiteral("2026-02-02T18:05:59.250")),
              *ProfileTime::parse(QStringLiteral("2026-02-02T18:05:59.250001")));
    EXPECT_TRUE(ProfileTime::now().isValid());
}

TEST(Account, DerivedValues) {
    Account account;
    // The title is the name, else the participant id, else empty; the steps below fill them in
    // reverse order to show each fallback.
    EXPECT_EQ(account.title(), QString());
    account.userId = QStringLiteral("p-1");
    EXPECT_EQ(account.title(), QStringLiteral("p-1"));
    account.name = QStringLiteral("Anna");
    EXPECT_EQ(account.title(), QStringLiteral("Anna"));
    // Without keys the derived texts are empty and the calls do not fail, so they can be used on
    // an unfinished account.
    EXPECT_EQ(account.publicKeysConcat(), QString());
    EXPECT_EQ(account.walledId(), QString());
    EXPECT_FALSE(account.isValidAccount());

    auto withKeys = accountWithKeys();
    EXPECT_EQ(withKeys->publicKeysConcat().size(), 88);
    EXPECT_EQ(withKeys->walledId(), MyEcCrypt::hashFromPublicKeyX(withKeys->keyPairX->publicKey()));
    EXPECT_TRUE(withKeys->isValidAccount());
    // New keys stamp creation and change with the same time; the first operand makes sure that two
    // missing dates do not pass as equal.
    EXPECT_TRUE(withKeys->dateC && withKeys->dateC == withKeys->dateU);

    // Read from a profile text: encrypted keys only, still a valid account.
    ASSERT_TRUE(withKeys->encryptKeys(kPwd));
    // encryptKeys has to come before toMap here, as the account read back gets its keys from the
    // encrypted form. It has no key pair in the clear, but those encrypted keys are enough to make
    // it valid.
    auto read = Account::fromMap(withKeys->toMap(false, kPwd)).value();
    EXPECT_FALSE(read->keyPairX.isHeld());
    EXPECT_TRUE(read->isValidAccount());

    // A participant id and an encrypted-looking lot code without any keys: such an entry marks a
    // wrong code and must not be taken for a usable account.
    auto marker = std::make_shared<Account>(Mode::event);
    marker->userId = QStringLiteral("1714738029000");
    marker->lotCode = QStringLiteral("iv:cipher");
    EXPECT_FALSE(marker->isValidAccount());
    EXPECT_TRUE(marker->isWrongCodeMarker());
}

TEST(Account, KeysAtRestOpenOnlyWithTheirPassword) {
    auto account = accountWithKeys();
    const QString concat = account->publicKeysConcat();
    // Kept from before the encryption, to compare with the key that comes back out.
    const SecretBytes xKey = account->keyPairX->privateKey();
    ASSERT_TRUE(account->encryptKeys(kPwd));

    const struct {
        const char* name;
        PwdBytes password;
        // No value keeps the real encrypted key, an empty text stands for a missing key, and other
        // text replaces it.
        std::optional<QString> xEnc;
        bool opens;
    } cases[] = {
        {"right password", kPwd, std::nullopt, true},
        {"wrong password", pwdBytesFromText(QStringLiteral("Geheim 2")), std::nullopt, false},
        {"damaged key text", kPwd, QStringLiteral("%%%"), false},
        {"missing key", kPwd, QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Account read;
        read.privateKeyXEnc =
            c.xEnc ? (c.xEnc->isEmpty() ? std::nullopt : c.xEnc) : account->privateKeyXEnc;
        read.privateKeyEdEnc = account->privateKeyEdEnc;
        EXPECT_EQ(read.decryptKeys(c.password), c.opens);
        EXPECT_EQ(read.keyPairX.isHeld(), c.opens);
        // Both pairs open or neither does: in the last two cases only the X25519 text is damaged
        // or missing, yet the intact Ed25519 key must stay closed too.
        EXPECT_EQ(read.keyPairEd.isHeld(), c.opens);
        if (c.opens) {
            EXPECT_EQ(*read.keyPairX.privateKeyBytes(), xKey);
            EXPECT_EQ(read.publicKeysConcat(), concat);
        }
    }
}

TEST(Account, VotingsLotCodeAndParticipantId) {
    Account account;
    Voting voting;
    voting.id = QStringLiteral("v-1");
    account.saveVoted(voting);
    const ProfileTime first = *account.dateU;
    account.saveVoted(voting);
    // The second save of the same voting adds no second entry.
    EXPECT_EQ(account.votings, QStringList{QStringLiteral("v-1")});
    EXPECT_TRUE(account.isVoted(voting));
    // The change date must not go back; equal times are allowed, since both saves can fall on the
    // same clock value.
    EXPECT_FALSE(first > *account.dateU);

    // No lot code has been set yet, and an empty input must not count as a match for that.
    EXPECT_FALSE(account.compareLotCode(QString()));
    account.setLotCode(QStringLiteral("K7QM-2XPA-5"));
    // The hash is part of the stored profile, so it is pinned as text: computed differently, codes
    // would no longer match profiles written before.
    EXPECT_EQ(account.lotCodeHash, QStringLiteral("0AT1ER2nAgZ8XaYvecEDuacGFzz/kD7cfvDekM5BU2A="));
    EXPECT_TRUE(account.compareLotCode(QStringLiteral("K7QM-2XPA-5")));

    account.userId = QStringLiteral("participant-9");
    ASSERT_TRUE(account.encryptUserId(kPwd));
    Account read;
    // Only the encrypted id is carried over, so the clear one can come from nowhere but the
    // decryption. The wrong password must leave it unset, not filled with garbage.
    read.userIdEnc = account.userIdEnc;
    EXPECT_FALSE(read.decryptUserId(pwdBytesFromText(QStringLiteral("falsch"))));
    EXPECT_FALSE(read.userId);
    EXPECT_TRUE(read.decryptUserId(kPwd));
    EXPECT_EQ(read.userId, QStringLiteral("participant-9"));
}

TEST(Account, CredentialFromLotContent) {
    const KeyPairX serverKey = *MyEcCrypt::createKeyPairX();
    ApiServer server(QStringLiteral("https://a.example"));
    server.publicKeyX = serverKey.publicKey();
    auto account = accountWithKeys();
    // Encrypts as the server would, with its private key and the account's public key; the account
    // reaches the same secret from its own private key and the server's public key.
    const auto content = [&](const QString& clear) {
        return MyAesCrypt::encryptMessage(serverKey, clear, *account->publicKeyX()).value();
    };
    // The content is YAML-like text in which 0042, true and 17 could be read as numbers or flags.
    // Both fields must come out as the text that was written, since 0042 read as a number would
    // lose its zeros. A key with nothing after it counts as absent, and the order of the two lines
    // does not matter.
    const struct {
        const char* name;
        QString clear;
        std::optional<QString> participantId;
        std::optional<QString> credential;
    } cases[] = {
        {"digits stay text", QStringLiteral("participant_id: p-7\ncredential: 0042"),
         QStringLiteral("p-7"), QStringLiteral("0042")},
        {"letter A is the added one", QStringLiteral("participant_id: p-7\ncredential: Abc"),
         QStringLiteral("p-7"), QStringLiteral("Abc")},
        {"flag stays text", QStringLiteral("credential: true\nparticipant_id: 17"),
         QStringLiteral("17"), QStringLiteral("true")},
        {"no credential", QStringLiteral("participant_id: p-7"), QStringLiteral("p-7"),
         std::nullopt},
        {"empty credential", QStringLiteral("participant_id: p-7\ncredential:"),
         QStringLiteral("p-7"), std::nullopt},
        {"no participant id", QStringLiteral("credential: x1"), std::nullopt, QStringLiteral("x1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Credential credential =
            account->decryptCredentialFromLotContent(server, content(c.clear));
        EXPECT_EQ(credential.participantId, c.participantId);
        EXPECT_EQ(credential.credential, c.credential);
        EXPECT_FALSE(credential.error);
    }
    // The content decrypts correctly but is a list and not a map, so the error comes from reading
    // it.
    const Credential notAMap =
        account->decryptCredentialFromLotContent(server, content(QStringLiteral("- a")));
    EXPECT_TRUE(notAMap.error && !notAMap.credential);
    // Another account derives another secret, so decryption fails and neither field may be filled.
    const Credential otherKey = accountWithKeys()->decryptCredentialFromLotContent(
        server, content(QStringLiteral("participant_id: p\ncredential: c")));
    EXPECT_TRUE(otherKey.error && !otherKey.participantId && !otherKey.credential);
}

TEST(ParticipantData, KeyIsTrimmedTextOrNone) {
    EXPECT_EQ(ParticipantData::fromMap(Value::parse(R"({"public_key": " k "})"))->publicKey,
              QStringLiteral("k"));
    // A missing key still gives a participant, just without a key; a key that is not text, or data
    // that is not a map, gives no participant at all.
    EXPECT_FALSE(ParticipantData::fromMap(Value::parse(R"({"name": "x"})"))->publicKey);
    EXPECT_FALSE(ParticipantData::fromMap(Value::parse(R"({"public_key": 5})")));
    EXPECT_FALSE(ParticipantData::fromMap(Value::parse(R"([1])")));
}

TEST(AccountRequests, KeyCheckComparesTheKeyTheServerHolds) {
    FakeVotingServer fake;
    ASSERT_TRUE(fake.https.isListening());
    auto server = fake.apiServer();
    auto account = accountWithKeys(Mode::wallet);
    account->userId = QStringLiteral("p-1");
    // The handler captures this by reference, so each step below changes the server's next answer
    // by assigning it; without a value the server refuses the request.
    std::optional<Value> participantData;
    fake.handlers["participant-details-request"] =
        [&](const Value& request) -> std::optional<Value> {
        EXPECT_EQ(request["Participant-Id"], "p-1");
        if (!participantData) {
            return FakeVotingServer::rejection(4, QStringLiteral("Unbekannt"));
        }
        Value map = Value::object();
        map["Message-Type"] = "participant-details";
        map["Participant-Data"] = *participantData;
        return map;
    };
    // Waits in an event loop until the request is finished, so the fake server in this process can
    // answer meanwhile.
    const auto check = [&] { return QCoro::waitFor(account->checkUsersPubKeyOnServer(server)); };
    const auto dataWithKey = [](const QString& key) {
        Value data = Value::object();
        data["public_key"] = toValue(key);
        return data;
    };

    participantData = dataWithKey(account->publicKeysConcat());
    EXPECT_EQ(std::get<bool>(check()), true);
    // The keys of a new account stand for a participant whose key on the server belongs to someone
    // else.
    participantData = dataWithKey(accountWithKeys()->publicKeysConcat());
    EXPECT_EQ(std::get<bool>(check()), false);
    // A participant without any key is a plain false and not an error: the server answered, and it
    // does not hold this key.
    participantData = Value::parse(R"({"name": "Anna"})");
    EXPECT_EQ(std::get<bool>(check()), false);

    participantData.reset();
    const PubKeyCheck refused = check();
    // A refusal is kept apart from false and carries the server's answer, from which the message
    // with text and code is built.
    ASSERT_TRUE(std::holds_alternative<ServerResponse>(refused));
    EXPECT_EQ(std::get<ServerResponse>(refused).errorMessage(),
              QStringLiteral("[ERROR]: Server response: Unbekannt (4)"));

    const std::size_t asked = fake.received.size();
    account->userId.reset();
    // Without a participant id there is nothing to ask, so the third kind of result comes back and
    // the unchanged count shows that no request was sent.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(check()));
    EXPECT_EQ(fake.received.size(), asked);
}

TEST(AccountRequests, KeySubmissionSendsTheEncryptedCredentialSignedByTheAccount) {
    FakeVotingServer fake;
    ASSERT_TRUE(fake.https.isListening());
    auto server = fake.apiServer();
    fake.handlers["key-submission"] = [](const Value&) -> std::optional<Value> {
        Value map = Value::object();
        map["Message-Type"] = "key-submission-ack";
        return map;
    };
    auto account = accountWithKeys(Mode::wallet);
    account->userId = QStringLiteral("p-1");

    ServerResponse response = QCoro::waitFor(account->submitIdToServer(server));
    // The missing credential is found before anything is sent, so the error comes from the client
    // and the server has received nothing.
    EXPECT_EQ(response.errorMessage(), QStringLiteral("[ERROR]: Credential may not be null"));
    EXPECT_TRUE(fake.received.empty());

    account->credential = QStringLiteral("0042");
    response = QCoro::waitFor(account->submitIdToServer(server));
    EXPECT_TRUE(response.isOk(QStringLiteral("test")));
    // Stops the test if no request arrived, as front() on an empty list is undefined.
    ASSERT_EQ(fake.received.size(), 1u);
    const Value& sent = fake.received.front();
    // The credential travels encrypted: the fake server opens the field and must find the text
    // with its leading zeros.
    EXPECT_EQ(fake.decryptField(sent, "Credential~"), QStringLiteral("0042"));
    EXPECT_EQ(toQString(sent["Public-Key"]), account->publicKeysConcat());
    EXPECT_FALSE(sent.contains("Event-Id"));  // the profile's own account
    EXPECT_TRUE(sent.contains("Date"));
}
