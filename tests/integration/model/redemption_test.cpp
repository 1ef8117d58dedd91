// Redemption of participation codes by the profile against the real demo
// server: the lot, its content, the key submission and the stored profile,
// and the failures that must leave the profile as it was.

#include "core/crypt/my_aes_crypt.h"
#include "core/protocol/s_utils.h"
#include "support/demo_profile.h"

#include <algorithm>
#include <functional>

namespace {

const QString kMeeting = QStringLiteral("verein/mv2025");
const QString kFestival = QStringLiteral("verein/sommerfest");

class Redemption : public DemoProfile {
protected:
    void SetUp() override {
        DemoProfile::SetUp();
        alpha = server(kAlpha);
        meeting = listedEvent(alpha, QStringLiteral("verein"), kMeeting);
        ASSERT_TRUE(meeting);
    }

    // The participant the server knows by this id, as its admin interface lists it.
    Value participant(const QString& id) const {
        for (const Value& each : demo.participants(kAlpha)) {
            if (toQString(each["id"]) == id) {
                return each;
            }
        }
        return Value();
    }

    std::shared_ptr<ApiServer> alpha;
    std::shared_ptr<VotingEvent> meeting;
};

TEST_F(Redemption, CodeBecomesAStoredEventAccountThatVotes) {
    LogCapture log;
    const QString code = newCode(kAlpha, kMeeting);
    const CredentialResponse response = redeem(meeting, code, alpha);
    ASSERT_EQ(response.credentialReceived, true) << errorOf(response.lotResponse);
    ASSERT_EQ(response.keySubmitted, true) << errorOf(response.keyResponse);
    EXPECT_FALSE(response.lotResponse->errorMessage());
    EXPECT_FALSE(response.keyResponse->errorMessage());
    const std::shared_ptr<Account> account = response.account;
    ASSERT_TRUE(account && account->userId);
    EXPECT_EQ(account->eventId, kMeeting);
    EXPECT_TRUE(account->compareLotCode(code));

    // The server knows the participant by the new account's keys, not by the
    // throw-away identity that asked for the lot.
    const Value known = participant(*account->userId);
    EXPECT_EQ(toQString(known["event_id"]), kMeeting);
    EXPECT_EQ(toQString(known["public_key"]), account->publicKeysConcat());

    // Stored at once; the next run reads the same account back.
    const std::shared_ptr<Wallet> stored = storedWallet();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->servers.size(), 1u);
    const std::shared_ptr<ApiServer> entry = stored->servers.front();
    EXPECT_EQ(entry->url, demo.serverUrl(kAlpha));
    EXPECT_EQ(entry->publicKeyConcatB64, alpha->publicKeyConcatB64);
    const std::shared_ptr<Account> restored = stored->accountForEvent(*entry, kMeeting, true);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->userId, account->userId);
    EXPECT_EQ(restored->publicKeysConcat(), account->publicKeysConcat());
    EXPECT_TRUE(restored->compareLotCode(code));

    // The restored account votes: the keys that were stored are the ones the
    // server took.
    ASSERT_TRUE(QCoro::waitFor(meeting->sEventDetailsRequest(alpha, restored))
                    .isOk(QStringLiteral("test")));
    const auto satzung = std::find_if(meeting->votings.begin(), meeting->votings.end(),
                                      [](const auto& v) { return v->id == u"satzung"; });
    ASSERT_NE(satzung, meeting->votings.end());
    (*satzung)->options.front()->vote = 1;
    ServerResponse accepted = sendBallot(restored, *meeting, **satzung, alpha);
    EXPECT_TRUE(accepted.isOk(QStringLiteral("test"))) << errorOf(accepted);
    EXPECT_EQ(storedBallots(kAlpha, *account->userId).count(QStringLiteral("satzung")), 1u);

    // Neither the code nor the lot content's participant id and credential
    // reached the log in the clear.
    EXPECT_FALSE(log.contains(code));
    EXPECT_FALSE(log.contains(QStringLiteral("credential: ")));
}

TEST_F(Redemption, FailuresReportOnTheirResponseAndStoreNothing) {
    const QString before = storedText();
    ASSERT_FALSE(before.isEmpty());
    const struct {
        const char* name;
        std::function<QString()> code;
        DemoServer::Fault fault;
        bool credentialReceived;
        // The expected error; empty: the decryption's own error text.
        QString error;
    } cases[] = {
        {"code of another event",
         [&] { return newCode(kAlpha, kFestival); },
         {},
         false,
         QStringLiteral("[ERROR]: Server response: Lot code belongs to another event (23)")},
        {"lot content nobody can decrypt",
         [&] { return newCode(kAlpha, kMeeting); },
         {QStringLiteral("undecryptable"), QStringLiteral("/alpha"), QStringLiteral("lot-request")},
         false,
         QString()},
        {"lot answer with a forged signature",
         [&] { return newCode(kAlpha, kMeeting); },
         {QStringLiteral("bad-signature"), QStringLiteral("/alpha"), QStringLiteral("lot-request")},
         false,
         QStringLiteral("[ERROR]: ") + HttpController::kSignatureInvalid},
        {"key submission failed on the server",
         [&] { return newCode(kAlpha, kMeeting); },
         {QStringLiteral("failure-notice"), QStringLiteral("/alpha"),
          QStringLiteral("key-submission")},
         true,
         QStringLiteral("[ERROR]: ServerResponse: Failure-Description: Der Demo-Server hat "
                        "absichtlich versagt (fault injection)")},
        {"key submission answer with a forged signature",
         [&] { return newCode(kAlpha, kMeeting); },
         {QStringLiteral("bad-signature"), QStringLiteral("/alpha"),
          QStringLiteral("key-submission")},
         true,
         QStringLiteral("[ERROR]: ") + HttpController::kSignatureInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(demo.clearFaults());
        if (!c.fault.kind.isEmpty()) {
            ASSERT_TRUE(demo.injectFault(c.fault));
        }
        const CredentialResponse response = redeem(meeting, c.code(), alpha);
        EXPECT_EQ(response.credentialReceived, c.credentialReceived);
        EXPECT_FALSE(response.account);
        ASSERT_TRUE(response.lotResponse);
        if (c.credentialReceived) {
            EXPECT_FALSE(response.lotResponse->errorMessage());
            EXPECT_EQ(response.keySubmitted, false);
            ASSERT_TRUE(response.keyResponse);
            EXPECT_EQ(response.keyResponse->errorMessage(), c.error);
        } else {
            EXPECT_FALSE(response.keySubmitted);
            EXPECT_FALSE(response.keyResponse);
            QString expected = c.error;
            if (expected.isEmpty()) {
                // A wrong length fails whatever the key, so any pair shows
                // the error the profile's decryption met.
                const QString content =
                    SUtils::mapValueTextForm(*response.lotResponse->bodyMap, "Lot-Content~");
                const Result<QString> opened = MyAesCrypt::decryptMessage(
                    *MyEcCrypt::createKeyPairX(), content, *alpha->publicKeyX);
                ASSERT_FALSE(opened.ok());
                expected = QStringLiteral("[ERROR]: ") + opened.error();
            }
            EXPECT_EQ(response.lotResponse->errorMessage(), expected);
        }
        EXPECT_TRUE(wallet->servers.empty());
        EXPECT_TRUE(alpha->accounts->empty());
        EXPECT_EQ(storedText(), before);
    }
}

}  // namespace
