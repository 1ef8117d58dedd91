// The profile registered on alpha through its verification service: signed
// server details, the check of the keys the server holds, and the codes that
// the organiser deposited for the profile, fetched as the home screen fetches
// them, redeemed, or remembered when they cannot be decrypted.

#include "core/objects/lot_code_from_deposit.h"
#include "core/protocol/message_type/lot_code_request.h"
#include "support/demo_profile.h"

#include <QRegularExpression>

namespace {

const QString kVerein = QStringLiteral("verein");
const QString kMeeting = QStringLiteral("verein/mv2025");
const QString kFestival = QStringLiteral("verein/sommerfest");
const QString kRetreat = QStringLiteral("verein/klausur");

class Deposits : public DemoProfile {
protected:
    void SetUp() override {
        DemoProfile::SetUp();
        alpha = server(kAlpha);
        ASSERT_TRUE(alpha->registrationRequired());
    }

    // Registers the profile's own account as identity verification does: the
    // participant id and credential taken over, the keys submitted, the
    // profile stored.
    // Yields the credential it used up.
    QString registerProfile() {
        const DemoServer::VerifiedLogin login =
            demo.logInAtVerificationService(alpha->keyManager, QStringLiteral("anna"));
        EXPECT_EQ(login.participantId, QStringLiteral("anna-2026"));
        EXPECT_FALSE(login.credential.isEmpty());
        own->userId = login.participantId;
        own->credential = login.credential;
        ServerResponse submitted = QCoro::waitFor(own->submitIdToServer(alpha));
        EXPECT_TRUE(submitted.isOk(QStringLiteral("test"))) << errorOf(submitted);
        own->credential.reset();
        own->pubKeysOnServerValid = true;
        EXPECT_TRUE(home.controller->onWalletChanged());
        return login.credential;
    }

    // The lot code request, signed by the own account, for the event.
    ServerResponse askForDeposit(const VotingEvent& event) const {
        return QCoro::waitFor(HttpController().serverRequestSigned(
            own, lotCodeRequest(event.id), alpha, QStringLiteral("lotCodeRequest")));
    }
    // One pass of the home screen's check for the event, read against the
    // accounts of `server`.
    Result<LotCodeFromDeposit> fetchDeposit(const VotingEvent& event,
                                            const std::shared_ptr<ApiServer>& server) const {
        ServerResponse answer = askForDeposit(event);
        EXPECT_TRUE(answer.isOk(QStringLiteral("test"))) << errorOf(answer);
        return LotCodeFromDeposit::fromMap(answer.bodyMap.value_or(Value::object()), event, server,
                                           home.controller->wallet);
    }

    std::shared_ptr<ApiServer> alpha;
    std::shared_ptr<Account> own = wallet->walletAccount;
};

TEST_F(Deposits, RegisteredProfileRedeemsItsDepositAndRemembersTheUndecryptableOne) {
    LogCapture log;
    const QString credential = registerProfile();
    ASSERT_FALSE(HasFailure());

    // From now on the details go out signed by the profile.
    ServerResponse details = QCoro::waitFor(alpha->requestServerDetails(own));
    ASSERT_TRUE(details.isOk(QStringLiteral("test"))) << errorOf(details);
    EXPECT_TRUE(details.requestBody->startsWith(QStringLiteral("Signature: ")));
    EXPECT_TRUE(details.requestBody->contains(QStringLiteral("anna-2026@127.0.0.1")));
    EXPECT_EQ(alpha->groups.size(), 2u);

    // The event list tells the profile where codes wait for it.
    const Group verein = *alpha->getGroupById(kVerein);
    ServerResponse listed = QCoro::waitFor(alpha->eventsByGroup(own, verein, true));
    ASSERT_TRUE(listed.isOk(QStringLiteral("test"))) << errorOf(listed);
    QStringList flagged;
    for (const auto& event : std::any_cast<EventList>(listed.result)) {
        if (event->lotCodeDeposited) {
            flagged.append(event->id);
        }
    }
    EXPECT_EQ(flagged, (QStringList{kFestival, kRetreat}));
    const std::shared_ptr<VotingEvent> festival = alpha->getEventById(verein, kFestival);
    const std::shared_ptr<VotingEvent> retreat = alpha->getEventById(verein, kRetreat);
    ASSERT_TRUE(festival && retreat);

    // The festival's code opens with the profile's key and redeems.
    ASSERT_FALSE(wallet->accountForEvent(*alpha, kFestival, true));
    const Result<LotCodeFromDeposit> deposit = fetchDeposit(*festival, alpha);
    ASSERT_TRUE(deposit.ok()) << deposit.error().toStdString();
    ASSERT_TRUE(deposit->lotCode);
    static const QRegularExpression digits(QStringLiteral(R"(^\d{4}-\d{4}-\d{2}$)"));
    EXPECT_TRUE(digits.match(*deposit->lotCode).hasMatch());
    EXPECT_EQ(deposit->eventId, kFestival);
    EXPECT_EQ(deposit->date.toDateTime(),
              QDateTime::fromString(QStringLiteral("2025-05-02T09:30:00+02:00"), Qt::ISODate));
    EXPECT_FALSE(deposit->wrongCodeAlreadySaved());
    const CredentialResponse redeemed = redeem(festival, *deposit->lotCode, alpha);
    ASSERT_EQ(redeemed.keySubmitted, true)
        << errorOf(redeemed.lotResponse) << errorOf(redeemed.keyResponse);
    EXPECT_EQ(wallet->accountForEvent(*alpha, kFestival, true), redeemed.account);
    // Neither the credential nor the decrypted code reached the log.
    EXPECT_FALSE(log.contains(credential));
    EXPECT_FALSE(log.contains(*deposit->lotCode));

    // The retreat's code was made for another key: one marker, stored.
    ASSERT_FALSE(wallet->accountForEvent(*alpha, kRetreat, true));
    const Result<LotCodeFromDeposit> foreign = fetchDeposit(*retreat, alpha);
    ASSERT_TRUE(foreign.ok()) << foreign.error().toStdString();
    EXPECT_TRUE(foreign->lotCodeEnc);
    EXPECT_FALSE(foreign->lotCode);
    EXPECT_FALSE(foreign->wrongCodeAlreadySaved());
    const std::size_t accounts = alpha->accounts->size();
    LotCodeFromDeposit(*foreign).setAsWrong();
    ASSERT_EQ(alpha->accounts->size(), accounts + 1);
    const std::shared_ptr<Account> marker = alpha->accounts->back();
    EXPECT_TRUE(marker->isWrongCodeMarker());
    EXPECT_EQ(marker->eventId, kRetreat);
    EXPECT_EQ(marker->userId->size(), 13);
    EXPECT_FALSE(wallet->accountForEvent(*alpha, kRetreat, true));

    // The next pass of the check meets the same deposit: told once.
    const Result<LotCodeFromDeposit> again = fetchDeposit(*retreat, alpha);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again->wrongCodeAlreadySaved());
    LotCodeFromDeposit(*again).setAsWrong();
    EXPECT_EQ(alpha->accounts->size(), accounts + 1);

    // So does the next run, with the profile as it was stored.
    const std::shared_ptr<Wallet> stored = storedWallet();
    ASSERT_TRUE(stored && stored->servers.size() == 1u);
    const std::shared_ptr<ApiServer> entry = stored->servers.front();
    EXPECT_EQ(entry->accounts->size(), accounts + 1);
    const Result<LotCodeFromDeposit> nextRun = fetchDeposit(*retreat, entry);
    ASSERT_TRUE(nextRun.ok());
    EXPECT_TRUE(nextRun->wrongCodeAlreadySaved());
    EXPECT_TRUE(stored->accountForEvent(*entry, kFestival, true));

    // An event without a deposit answers with the server's reason.
    ServerResponse none = askForDeposit(*alpha->getEventById(verein, kMeeting));
    EXPECT_FALSE(none.isOk(QStringLiteral("test")));
    EXPECT_EQ(none.rejectionCode, 40);
}

TEST_F(Deposits, KeyCheckTellsWhetherTheServerHoldsTheProfilesKeys) {
    const auto check = [&](std::shared_ptr<Account> account) {
        return QCoro::waitFor(account->checkUsersPubKeyOnServer(alpha));
    };
    const auto accountOf = [](const char* participantId) {
        auto account = std::make_shared<Account>(Mode::wallet);
        EXPECT_TRUE(account->createNewKeys());
        account->userId = QString::fromLatin1(participantId);
        return account;
    };

    // Without a participant id there is nothing to check.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(check(own)));

    registerProfile();
    ASSERT_FALSE(HasFailure());
    const PubKeyCheck registered = check(own);
    ASSERT_TRUE(std::holds_alternative<bool>(registered));
    EXPECT_TRUE(std::get<bool>(registered));

    // Registered at the service, keys never submitted: the server holds none.
    ASSERT_EQ(
        demo.logInAtVerificationService(alpha->keyManager, QStringLiteral("bernd")).participantId,
        QStringLiteral("bernd-2026"));
    const PubKeyCheck noKey = check(accountOf("bernd-2026"));
    ASSERT_TRUE(std::holds_alternative<bool>(noKey));
    EXPECT_FALSE(std::get<bool>(noKey));

    // Another profile that claims the participant id: the server refuses.
    const PubKeyCheck claimed = check(accountOf("anna-2026"));
    ASSERT_TRUE(std::holds_alternative<ServerResponse>(claimed));
    EXPECT_EQ(std::get<ServerResponse>(claimed).errorMessage(),
              QStringLiteral("[ERROR]: Server response: Public key does not belong to the sender "
                             "(4)"));
}

}  // namespace
