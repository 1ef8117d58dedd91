// Redemption of a participation code against a real HTTPS server that answers
// as a voting server does, with the profile stored in real store files.
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "support/fake_server_profile.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

const QString kLotCode = QStringLiteral("K7QM-2XPA-5");
const QString kCredential = QStringLiteral("geheim-0042");

// Expects content that is already encrypted and only wraps it, so that a test can also send
// content the client cannot open.
Value lotAnswer(const QString& content) {
    Value map = Value::object();
    map["Message-Type"] = "lot";
    map["Lot-Content~"] = toValue(content);
    return map;
}

// The two handlers play one exchange: the lot request turns the code into a credential, and the
// key submission accepts only that credential. An accepted submission therefore proves that the
// client opened the first answer.
class LotRedemption : public FakeServerProfile {
protected:
    // Also called from within a test to put back both handlers after one was replaced.
    void SetUp() override {
        ASSERT_TRUE(fake.https.isListening());
        ASSERT_TRUE(home.controller->onWalletDecrypted(wallet));
        fake.handlers["lot-request"] = [this](const Value& request) -> std::optional<Value> {
            // The code travels encrypted, so the server side has to open the field before
            // comparing; any other code is rejected with number 12, which shows up in the client's
            // error text.
            if (fake.decryptField(request, "Lot-Code~") != kLotCode) {
                return FakeVotingServer::rejection(12, QStringLiteral("Lot code invalid"));
            }
            // The content is two lines of "key: value" text, encrypted for the key that signed
            // this very request.
            return lotAnswer(fake.encryptFor(
                request, QStringLiteral("participant_id: p-7\ncredential: ") + kCredential));
        };
        fake.handlers["key-submission"] = [this](const Value& request) -> std::optional<Value> {
            if (fake.decryptField(request, "Credential~") != kCredential) {
                return FakeVotingServer::rejection(3, QStringLiteral("Credential invalid"));
            }
            Value map = Value::object();
            map["Message-Type"] = "key-submission-ack";
            return map;
        };
    }

    // Runs the whole exchange and blocks until its coroutine has finished.
    CredentialResponse redeem(const QString& code) {
        return QCoro::waitFor(wallet->requestCredentialsFromLot(event, code, server));
    }
};

}  // namespace

TEST_F(LotRedemption, CodeBecomesAnEventAccountWhoseKeysTheServerHoldsAndTheProfileIsStored) {
    // Has to exist before the code is redeemed, or the checks at the end would look at a log that
    // missed the exchange.
    LogCapture log;
    const CredentialResponse response = redeem(kLotCode);
    ASSERT_EQ(response.credentialReceived, true);
    ASSERT_EQ(response.keySubmitted, true) << response.keyResponse->errorMessage()->toStdString();
    const std::shared_ptr<Account> account = response.account;
    ASSERT_TRUE(account);
    EXPECT_EQ(account->userId, QStringLiteral("p-7"));
    EXPECT_EQ(account->eventId, QStringLiteral("e-1"));
    EXPECT_TRUE(account->compareLotCode(kLotCode));
    // Both private keys must already be there in encrypted form, the form in which the profile is
    // stored.
    EXPECT_TRUE(account->privateKeyXEnc && account->privateKeyEdEnc);

    // A throw-away identity asked for the lot; the new account's keys went
    // to the server with the credential.
    ASSERT_EQ(fake.requestsOf("lot-request").size(), 1u);
    const Value lot = fake.requestsOf("lot-request").front();
    EXPECT_EQ(lot["Event-Id"], "e-1");
    // The lot is requested under a key that is not the account's, so the request for the code
    // cannot be matched to the later voter by key.
    EXPECT_NE(toQString(lot["Public-Key"]), account->publicKeysConcat());
    EXPECT_EQ(toQString(lot["From"]).section(u'@', 0, 0).size(), 36);
    ASSERT_EQ(fake.requestsOf("key-submission").size(), 1u);
    const Value keys = fake.requestsOf("key-submission").front();
    EXPECT_EQ(toQString(keys["Public-Key"]), account->publicKeysConcat());
    EXPECT_EQ(toQString(keys["From"]), QStringLiteral("p-7@127.0.0.1"));
    EXPECT_EQ(keys["Event-Id"], "e-1");

    // Stored at once: the text in the store opens to the same account.
    std::shared_ptr<Wallet> stored = Wallet::fromYaml(storedText());
    ASSERT_TRUE(stored);
    // Opening takes two steps: the password decrypts the accounts and leaves pwdBytes in the
    // wallet, and only with these are the user ids decrypted. Without the second step the id below
    // could not be compared.
    ASSERT_TRUE(stored->decryptAccounts(pwdBytesFromText(kPassword)));
    ASSERT_EQ(stored->servers.size(), 1u);
    stored->servers.front()->decryptAccountsUserId(*stored->pwdBytes);
    const auto& storedAccount = stored->servers.front()->accounts->front();
    EXPECT_EQ(storedAccount->userId, QStringLiteral("p-7"));
    EXPECT_EQ(storedAccount->publicKeysConcat(), account->publicKeysConcat());
    EXPECT_TRUE(storedAccount->compareLotCode(kLotCode));

    // Neither the code nor the credential reaches the log.
    EXPECT_FALSE(log.contains(kLotCode)) << log.all().toStdString();
    EXPECT_FALSE(log.contains(kCredential));
}

// All cases run against the same wallet and server, and the checks after the loop cover them
// together: a trace left by any one of them would show there.
TEST_F(LotRedemption, LotFailuresCarryTheirCauseAndStoreNothing) {
    const QString before = storedText();
    const auto otherKey = *MyEcCrypt::createKeyPairX();
    const struct {
        const char* name;
        QString code;
        // Null keeps the handler from SetUp(). A handler that returns an empty optional makes the
        // server fail with status 500.
        std::function<std::optional<Value>(const Value&)> answer;
        // Empty where the text comes from the decryption itself; then only the prefix is checked,
        // and that it is not the general message.
        std::optional<QString> error;
    } cases[] = {
        {"rejected code", QStringLiteral("WRONG-CODE-1"), nullptr,
         QStringLiteral("[ERROR]: Server response: Lot code invalid (12)")},
        {"lot content for another key", kLotCode,
         [&](const Value& request) -> std::optional<Value> {
             const auto sender = FakeVotingServer::senderKey(request);
             // Encrypted to the right recipient but from a key pair that is not the server's, so
             // the client cannot open it.
             return lotAnswer(MyAesCrypt::encryptMessage(
                                  otherKey, QStringLiteral("participant_id: p-7"), *sender)
                                  .value());
         },
         std::nullopt},
        {"no credential in the content", kLotCode,
         [&](const Value& request) -> std::optional<Value> {
             // Opens correctly but lacks the credential. This case and the next show that both
             // fields are needed and that either gap gives the same general error.
             return lotAnswer(fake.encryptFor(request, QStringLiteral("participant_id: p-7")));
         },
         QStringLiteral("[ERROR]: Unexpected error")},
        {"no participant id in the content", kLotCode,
         [&](const Value& request) -> std::optional<Value> {
             return lotAnswer(fake.encryptFor(request, QStringLiteral("credential: 77")));
         },
         QStringLiteral("[ERROR]: Unexpected error")},
        {"rejection reason in a plain answer", kLotCode,
         [](const Value&) -> std::optional<Value> {
             Value map = Value::object();
             map["Message-Type"] = "lot";
             // The blanks around the reason must be trimmed before it is shown.
             map["Rejection-Reason"] = "  Code already used ";
             return map;
         },
         QStringLiteral("[ERROR]: Code already used")},
        {"server error", kLotCode, [](const Value&) { return std::optional<Value>(); },
         QStringLiteral("[ERROR]: statusCode is: 500!")},
    };
    // Copied before the loop, because each round overwrites the entry and the cases without an own
    // handler need the first one back.
    const auto original = fake.handlers["lot-request"];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.handlers["lot-request"] = c.answer ? c.answer : original;
        const CredentialResponse response = redeem(c.code);
        EXPECT_EQ(response.credentialReceived, false);
        // No value at all rather than false: the keys were not refused, they were never sent.
        EXPECT_FALSE(response.keySubmitted.has_value());
        EXPECT_FALSE(response.account);
        ASSERT_TRUE(response.lotResponse);
        const std::optional<QString> error = response.lotResponse->errorMessage();
        ASSERT_TRUE(error);
        if (c.error) {
            EXPECT_EQ(*error, *c.error);
        } else {
            // The decryption's own cause, not a general text.
            EXPECT_TRUE(error->startsWith(QStringLiteral("[ERROR]: ")));
            EXPECT_NE(*error, QStringLiteral("[ERROR]: Unexpected error"));
        }
    }
    EXPECT_TRUE(fake.requestsOf("key-submission").empty());
    // Not even the server may have been added to the wallet, as that alone would change the stored
    // profile.
    EXPECT_TRUE(wallet->servers.empty());
    EXPECT_EQ(storedText(), before);
}

// The profile already has an account for the event. A refusal must not touch it, while a later
// success must renew it instead of adding a second one.
TEST_F(LotRedemption, RefusedKeysLeaveTheProfileAndAnExistingAccountAsTheyWere) {
    auto existing = std::make_shared<Account>(Mode::event);
    existing->userId = QStringLiteral("p-old");
    existing->eventId = QStringLiteral("e-1");
    // Stands for the account's history, which has to survive the change of identity further down.
    existing->votings = {QStringLiteral("v-1")};
    ASSERT_TRUE(existing->createNewKeys());
    ASSERT_TRUE(wallet->addAccount(server, existing));
    // Stored before the attempt, so that the text compared later contains the existing account.
    ASSERT_TRUE(home.controller->onWalletChanged());
    const QString before = storedText();
    const QString keysBefore = existing->publicKeysConcat();

    // Refuses whatever credential comes, so the exchange gets past the lot request and fails only
    // at the keys.
    fake.handlers["key-submission"] = [](const Value&) -> std::optional<Value> {
        return FakeVotingServer::rejection(3, QStringLiteral("Credential invalid"));
    };
    CredentialResponse response = redeem(kLotCode);
    // The two steps are reported apart: the credential arrived, yet no account is handed back
    // because the keys were refused.
    EXPECT_EQ(response.credentialReceived, true);
    EXPECT_EQ(response.keySubmitted, false);
    EXPECT_FALSE(response.account);
    EXPECT_EQ(response.keyResponse->errorMessage(),
              QStringLiteral("[ERROR]: Server response: Credential invalid (3)"));
    EXPECT_EQ(existing->userId, QStringLiteral("p-old"));
    // The new keys may not be put into the account before the server has accepted them; otherwise
    // the voter would lose the ones that still work.
    EXPECT_EQ(existing->publicKeysConcat(), keysBefore);
    EXPECT_EQ(server->accounts->size(), 1u);
    EXPECT_EQ(storedText(), before);

    // Accepted: the same account takes the new identity and stays one record.
    fake.handlers.erase("key-submission");
    SetUp();
    response = redeem(kLotCode);
    ASSERT_EQ(response.keySubmitted, true);
    // Compares pointers: the response must hold the very object that is in the wallet, not a copy
    // with the same contents.
    EXPECT_EQ(response.account, existing);
    EXPECT_EQ(existing->userId, QStringLiteral("p-7"));
    EXPECT_EQ(existing->votings, QStringList{QStringLiteral("v-1")});
    // Same record, new keys: the user id and the keys are replaced, the list of votings is kept.
    EXPECT_NE(existing->publicKeysConcat(), keysBefore);
    EXPECT_EQ(server->accounts->size(), 1u);

    std::shared_ptr<Wallet> stored = Wallet::fromYaml(storedText());
    ASSERT_TRUE(stored && stored->decryptAccounts(pwdBytesFromText(kPassword)));
    ASSERT_EQ(stored->servers.front()->accounts->size(), 1u);
    stored->servers.front()->decryptAccountsUserId(*stored->pwdBytes);
    EXPECT_EQ(stored->servers.front()->accounts->front()->userId, QStringLiteral("p-7"));
}
