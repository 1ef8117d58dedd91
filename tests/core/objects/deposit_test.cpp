// Deposited participation codes, fetched as the home screen fetches them
// (the lot code request signed by the profile's own account) from a real
// HTTPS server, with the profile in real store files.
#include "core/objects/lot_code_from_deposit.h"
#include "core/objects/voting_event.h"
#include "core/protocol/message_type/lot_code_request.h"
#include "support/fake_server_profile.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

const QString kCode = QStringLiteral("K7QM-2XPA-5");

// The server replies to every code request with whatever `answer` holds at that moment. A test
// fills it before fetch() and can change it between two fetches to change the next reply.
class Deposits : public FakeServerProfile {
protected:
    void SetUp() override {
        ASSERT_TRUE(fake.https.isListening());
        wallet->walletAccount->userId = QStringLiteral("p-1");
        ASSERT_TRUE(home.controller->onWalletDecrypted(wallet));
        fake.handlers["lot-code-request"] = [this](const Value& request) -> std::optional<Value> {
            EXPECT_EQ(request["Event-Id"], "e-1");
            return answer;
        };
    }

    // The deposit answer for a code encrypted for `recipient`.
    Value depositFor(const PublicKeyX& recipient) const {
        Value map = Value::object();
        map["Message-Type"] = "lot-code";
        // The depositor's private key and the recipient's public key go into the encryption, so
        // the recipient needs the depositor's public key, sent below, to open the code.
        map["Lot-Code~"] = toValue(MyAesCrypt::encryptMessage(depositor, kCode, recipient).value());
        map["Original-Sender"] = "organizer@127.0.0.1";
        // Only the X half belongs to the depositor and is checked later; the Ed half comes from a
        // pair made for this one answer.
        map["Original-Public-Key"] = toValue(MyEcCrypt::concatPublicKeys(
            MyEcCrypt::createKeyPairEd()->publicKey(), depositor.publicKey()));
        map["Date"] = "2026-02-02T10:00:00+01:00";
        return map;
    }

    // Sends the signed request, blocks until the coroutine has finished, and turns the reply into
    // a deposit. The server is a parameter because a later run works with a new object, whose
    // accounts decide whether a code is already marked.
    Result<LotCodeFromDeposit> fetch(std::shared_ptr<ApiServer> current) {
        ServerResponse response = QCoro::waitFor(HttpController().serverRequestSigned(
            home.controller->wallet->walletAccount, lotCodeRequest(event->id), current,
            QStringLiteral("lotCodeRequest")));
        EXPECT_TRUE(response.isOk(QStringLiteral("test")));
        // A reply without a body is passed on as an empty object, so the optional is not
        // dereferenced empty and fromMap() decides about it.
        return LotCodeFromDeposit::fromMap(response.bodyMap.value_or(Value::object()), *event,
                                           current, home.controller->wallet);
    }
    // One pair for the whole test, so that every answer built in it comes from the same depositor.
    KeyPairX depositor = *MyEcCrypt::createKeyPairX();
    Value answer;
};

}  // namespace

TEST_F(Deposits, CodeDepositedForTheProfileIsDecrypted) {
    LogCapture log;
    answer = depositFor(*wallet->walletAccount->publicKeyX());
    Result<LotCodeFromDeposit> deposit = fetch(server);
    ASSERT_TRUE(deposit) << deposit.error().toStdString();
    EXPECT_EQ(deposit->lotCode, kCode);
    EXPECT_EQ(deposit->eventId, QStringLiteral("e-1"));
    EXPECT_EQ(deposit->publicKeyX, depositor.publicKey());
    // The answer says 10:00 at +01:00, which is 09:00 UTC; the offset must not get lost on the
    // way.
    EXPECT_EQ(deposit->date.toDateTime(), QDateTime(QDate(2026, 2, 2), QTime(9, 0), Qt::UTC));
    EXPECT_FALSE(deposit->wrongCodeAlreadySaved());
    // The clear code must stay out of the log. The public keys are expected in it, which also
    // shows that the capture was running.
    EXPECT_FALSE(log.contains(kCode));
    EXPECT_TRUE(
        log.contains(QStringLiteral("myPubConcat:") + wallet->walletAccount->publicKeysConcat()));
}

TEST_F(Deposits, UndecryptableCodeIsMarkedOnceAndNotReportedInTheNextRun) {
    // Encrypted for another profile's key.
    answer = depositFor(MyEcCrypt::createKeyPairX()->publicKey());
    // A code that does not open is no error of the fetch: the deposit is returned, only without a
    // lotCode.
    Result<LotCodeFromDeposit> deposit = fetch(server);
    ASSERT_TRUE(deposit);
    EXPECT_FALSE(deposit->lotCode);
    ASSERT_FALSE(deposit->wrongCodeAlreadySaved());

    deposit->setAsWrong();
    ASSERT_EQ(server->accounts->size(), 1u);
    const auto marker = server->accounts->front();
    EXPECT_EQ(marker->userId->size(), 13);
    EXPECT_EQ(marker->eventId, QStringLiteral("e-1"));
    EXPECT_EQ(marker->dateC, deposit->date);
    // The marker keeps the code in its encrypted form as it was delivered, since there is no clear
    // text to keep.
    EXPECT_EQ(marker->lotCode, deposit->lotCodeEnc);
    EXPECT_FALSE(marker->keyPairX || marker->privateKeyXEnc);
    // The marker bears the event's id, so the search by event has to pass over it; otherwise a
    // record without keys would be taken for the profile's account.
    EXPECT_FALSE(home.controller->wallet->accountForEvent(*server, QStringLiteral("e-1"), true));
    // Marking twice must not add a second record.
    deposit->setAsWrong();
    EXPECT_EQ(server->accounts->size(), 1u);

    // Stored at once, as an event record without keys that keeps the deposit.
    const QString text = storedText();
    EXPECT_TRUE(text.contains(QStringLiteral("        LOT_CODE_HASH:\n        LOT_CODE~: ") +
                              *deposit->lotCodeEnc + QStringLiteral("\n        EVENT_ID: e-1\n")))
        << text.toStdString();

    // The next run: the profile from the store, a fresh server object.
    std::shared_ptr<Wallet> reopened = Wallet::fromYaml(text);
    ASSERT_TRUE(reopened && reopened->decryptAccounts(pwdBytesFromText(kPassword)));
    // fetch() takes the wallet from the controller, so the reopened one has to be handed over
    // before the next request.
    ASSERT_TRUE(home.controller->onWalletDecrypted(reopened));
    auto current = fake.apiServer();
    // The new server object knows the marker only after the accounts are loaded from the wallet;
    // the server still gives the same answer as before.
    current->loadAccountsFromWallet(reopened);
    Result<LotCodeFromDeposit> again = fetch(current);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->lotCode);
    EXPECT_TRUE(again->wrongCodeAlreadySaved());
    again->setAsWrong();
    EXPECT_EQ(current->accounts->size(), 1u);
    EXPECT_TRUE(current->accounts->front()->isWrongCodeMarker());
}

TEST_F(Deposits, AnswersThatAreNoDepositOrCarryNoCode) {
    answer = depositFor(*wallet->walletAccount->publicKeyX());
    // The sender is required and must be text: both its absence and the number 7 make the whole
    // answer fail, unlike a missing date or key below.
    answer.erase("Original-Sender");
    EXPECT_FALSE(fetch(server));
    answer["Original-Sender"] = 7;
    EXPECT_FALSE(fetch(server));

    // No date: dated now. No key of the depositor: nothing is decrypted.
    answer = depositFor(*wallet->walletAccount->publicKeyX());
    answer.erase("Date");
    answer.erase("Original-Public-Key");
    // A second of slack on either side, so that rounding of the date cannot fail the check.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    Result<LotCodeFromDeposit> deposit = fetch(server);
    ASSERT_TRUE(deposit);
    EXPECT_FALSE(deposit->lotCode);
    EXPECT_GE(deposit->date.toDateTime(), before);
    EXPECT_LE(deposit->date.toDateTime(), QDateTime::currentDateTime().addSecs(1));

    // No code at all: one marker for the event, not one per check.
    answer.erase("Lot-Code~");
    // The date is missing here too, so each fetch is dated anew. The second one must still be
    // recognised by the marker of the first, which means that a changed date may not count as a
    // new deposit.
    deposit = fetch(server);
    ASSERT_TRUE(deposit);
    deposit->setAsWrong();
    deposit = fetch(server);
    EXPECT_TRUE(deposit->wrongCodeAlreadySaved());
    deposit->setAsWrong();
    EXPECT_EQ(server->accounts->size(), 1u);
}
