// The home controller against the demo server, with a scripted screen: codes
// typed into the code field, the codes organisers deposited for the profile,
// the return from server selection, start-up, locking and deleting.

#include "controllers/home/index_controller.h"

#include "controllers/page_requests.h"
#include "support/demo_server.h"
#include "support/fake_interaction.h"
#include "support/print_qstring.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

const QString kPassword = QStringLiteral("Geheim-2026!");
const QString kMeeting = QStringLiteral("verein/mv2025");
const QString kFestival = QStringLiteral("verein/sommerfest");
const QString kRetreat = QStringLiteral("verein/klausur");
const QString kMeetingCode = QStringLiteral("JMTR-K4W4-5M95");
const QString kOtherMeetingCode = QStringLiteral("LLSY-WWAN-Y995");

// Lets the event loop run (detached work of the controller) until `done`.
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Against the server in each of its answer profiles.
class HomeController : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override {
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        index = ControllerRegistry::instance().put(
            std::make_unique<IndexController>(ControllerRegistry::instance().context()));
        QObject::connect(index, &IndexController::changed, index, [this] { ++redraws; });
        index->restoreWindowDelay = std::chrono::milliseconds(0);
        // Start-up is left to the tests: the code field works before it.
        index->_onWalletDecrypted(wallet);
        ASSERT_EQ(home.controller->wallet, wallet);
    }

    QString& field() const { return index->shortCodeController()->shortCodeTextController; }

    // Types `text` into the code field and presses "weiter"; waits for the
    // list of the user's events that a redemption starts.
    void submit(const QString& text) {
        field() = text;
        QCoro::waitFor(index->onShortCodeSubmit());
        EXPECT_FALSE(index->response.busy);
        EXPECT_TRUE(waitUntil([this] { return !index->loadingEvents; }));
    }

    [[nodiscard]] QString errorText() const {
        return index->errorMessage ? index->errorMessage->text : QStringLiteral("(none)");
    }

    // The profile as stored, read back and unlocked.
    [[nodiscard]] std::shared_ptr<Wallet> storedWallet() const {
        auto stored = Wallet::fromYaml(
            home.controller->getYamlWallet(wallet->walletAccount->walledId()).value_or(QString()));
        EXPECT_TRUE(stored);
        if (stored) {
            EXPECT_TRUE(stored->decryptAccounts(pwdBytesFromText(kPassword)));
            for (const auto& entry : stored->servers) {
                entry->decryptAccountsUserId(*stored->pwdBytes);
            }
        }
        return stored;
    }

    [[nodiscard]] int participantsOf(const QString& eventId) const {
        int count = 0;
        for (const Value& participant : demo.participants(QStringLiteral("alpha"))) {
            count += participant.value("event_id", std::string()) == eventId.toStdString();
        }
        return count;
    }

    // alpha as the server selection screen finds it in the server list.
    [[nodiscard]] std::shared_ptr<ApiServer> listedAlpha() const {
        for (auto& server : QCoro::waitFor(ApiServer::createServerListFromAssetUrl())) {
            if (server->shortCode == u"alpha") {
                return server;
            }
        }
        ADD_FAILURE() << "alpha is not in the server list";
        return nullptr;
    }

    // Registers the profile's own keys as anna's on alpha, the way the
    // verification screens do: log in on the service, take the credential
    // from its status document and submit the keys with it.
    void registerAsAnna(const std::shared_ptr<ApiServer>& alpha) {
        ServerResponse details = QCoro::waitFor(alpha->requestServerDetails(nullptr));
        ASSERT_TRUE(details.isOk(QStringLiteral("test")));
        const DemoServer::VerifiedLogin login =
            demo.logInAtVerificationService(alpha->keyManager, QStringLiteral("anna"));
        ASSERT_FALSE(login.credential.isEmpty());
        const std::shared_ptr<Account> own = wallet->walletAccount;
        own->userId = login.participantId;
        own->credential = login.credential;
        ServerResponse submitted = QCoro::waitFor(own->submitIdToServer(alpha));
        ASSERT_TRUE(submitted.isOk(QStringLiteral("test")));
        own->credential.reset();
    }

    DemoServer demo{DemoServer::Options{{}, {}, GetParam()}};
    ScopedEnv caFile{"TRELVO_CA_FILE", demo.caFile().toUtf8()};
    ScopedEnv serverList{"TRELVO_SERVER_LIST", demo.serverListFile().toUtf8()};
    ProfileHome home;
    FakeInteraction ui;
    std::shared_ptr<Wallet> wallet = newUnlockedWallet(QStringLiteral("Anna"), kPassword);
    IndexController* index = nullptr;
    int redraws = 0;
};

TEST_P(HomeController, CodesThatRedeemNothing) {
    struct Case {
        const char* text;
        const char* page;   // what opens, none on an error
        const char* error;  // the error bar's text, none when a page opens
    };
    const Case cases[] = {
        {"mv2025.nowhere", nullptr, "[ERROR]: Invalid Shortcode. Could not determine Server"},
        {"X7K2@", nullptr, "[ERROR]: Invalid Shortcode"},
        {"unbekannt.alpha", nullptr, "Unknown event (Code: 11)"},
        {"Alpha", "EventListPage", nullptr},
        // A code in front of a server without event is not redeemed.
        {"JMTR-K4W4-5M95@alpha", "EventListPage", nullptr},
        {"mv2025.alpha", "EventLotPage", nullptr},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        ui.clearRecords();
        index->errorMessage.reset();
        LogCapture log;
        submit(QString::fromUtf8(each.text));
        EXPECT_TRUE(ui.dialogs.empty());
        if (each.error != nullptr) {
            EXPECT_EQ(errorText(), QString::fromUtf8(each.error));
            EXPECT_TRUE(ui.pushed.empty());
            EXPECT_EQ(field(), QString::fromUtf8(each.text));  // kept for correcting
            EXPECT_TRUE(log.contains(
                QStringLiteral("onShortCodeSubmit_: currentServer==null or event== null")));
            continue;
        }
        EXPECT_FALSE(index->errorMessage) << errorText().toStdString();
        ASSERT_EQ(ui.pushedNames(), QStringList{QString::fromUtf8(each.page)});
        EXPECT_TRUE(field().isEmpty());
        EXPECT_FALSE(log.contains(kMeetingCode));
        if (const auto lot = ui.pushedOf<EventLotPageRequest>(); !lot.empty()) {
            EXPECT_EQ(lot.front()->server->url, demo.serverUrl(QStringLiteral("alpha")));
            EXPECT_EQ(lot.front()->event->id, kMeeting);
        }
        if (const auto list = ui.pushedOf<EventListPageRequest>(); !list.empty()) {
            EXPECT_EQ(list.front()->server->url, demo.serverUrl(QStringLiteral("alpha")));
        }
    }
    EXPECT_EQ(participantsOf(kMeeting), 0);
    EXPECT_TRUE(wallet->servers.empty());
}

TEST_P(HomeController, RedeemedCodeOpensTheVotingsAndAnotherCodeForTheEventIsRefused) {
    LogCapture log;
    submit(kMeetingCode + QStringLiteral("@mv2025.alpha"));
    EXPECT_FALSE(index->errorMessage) << errorText().toStdString();
    ASSERT_EQ(ui.pushedNames(), QStringList{QStringLiteral("VotingListPage")});
    const auto opened = ui.pushedOf<VotingListPageRequest>().front();
    ASSERT_TRUE(opened->account && opened->server && opened->event);
    EXPECT_EQ(opened->account->eventId, kMeeting);
    EXPECT_TRUE(opened->account->isValidAccount());
    EXPECT_EQ(opened->server->url, demo.serverUrl(QStringLiteral("alpha")));
    EXPECT_EQ(opened->event->id, kMeeting);
    EXPECT_TRUE(field().isEmpty());
    EXPECT_EQ(participantsOf(kMeeting), 1);
    EXPECT_FALSE(log.contains(kMeetingCode));

    // The account is stored with the profile, and the event is listed.
    const auto stored = storedWallet();
    ASSERT_TRUE(stored && stored->servers.size() == 1u);
    EXPECT_TRUE(stored->accountForEvent(*stored->servers.front(), kMeeting, true));
    ASSERT_TRUE(index->myEvents);
    ASSERT_EQ(index->myEvents->size(), 1u);
    EXPECT_EQ(index->myEvents->front().event->id, kMeeting);
    EXPECT_FALSE(index->myEvents->front().event->name.isEmpty());
    // A refresh while another runs: the newer one alone fills the list.
    QCoro::Task<> first = index->reRequestEvents();
    QCoro::Task<> second = index->reRequestEvents();
    EXPECT_TRUE(index->loadingEvents);
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    EXPECT_FALSE(index->loadingEvents);
    ASSERT_TRUE(index->myEvents);
    EXPECT_EQ(index->myEvents->size(), 1u);

    // The same code again: straight to the votings.
    ui.clearRecords();
    submit(kMeetingCode + QStringLiteral("@mv2025.alpha"));
    EXPECT_FALSE(index->errorMessage) << errorText().toStdString();
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(ui.pushedNames(), QStringList{QStringLiteral("VotingListPage")});
    EXPECT_TRUE(log.contains(QStringLiteral("onShortCodeSubmit -> same LotCode submitted")));

    // Another code for the event: told so, not redeemed, then the votings.
    ui.clearRecords();
    submit(kOtherMeetingCode + QStringLiteral("@mv2025.alpha"));
    EXPECT_FALSE(index->errorMessage) << errorText().toStdString();
    ASSERT_EQ(ui.dialogs.size(), 1u);
    const FakeInteraction::Dialog& dialog = ui.dialogs.front();
    EXPECT_EQ(dialog.kind, FakeInteraction::Dialog::Kind::information);
    EXPECT_EQ(dialog.title, QStringLiteral("Zugangsdaten für das Event '") + opened->event->name +
                                QStringLiteral("' bereits vorhanden"));
    EXPECT_EQ(dialog.text,
              QStringLiteral("Du besitzt bereits gültige Zugangsdaten für das "
                             "Event.\n\nDieser Zugangscode wird daher NICHT eingelöst"));
    EXPECT_EQ(dialog.buttons, QStringLiteral("ok"));
    EXPECT_EQ(ui.pushedNames(), QStringList{QStringLiteral("VotingListPage")});
    EXPECT_EQ(participantsOf(kMeeting), 1);
    EXPECT_FALSE(log.contains(kOtherMeetingCode));
}

TEST_P(HomeController, RefusedRedemptionsShowTheServersAnswer) {
    // A code that cannot be one of the event's.
    submit(QStringLiteral("ABCD-EFGH-IJKL@mv2025.alpha"));
    ASSERT_TRUE(index->errorMessage);
    EXPECT_EQ(errorText(), QStringLiteral("Lot code malformed (Code: 22)"));
    EXPECT_EQ(index->response.rejectionCode, 22);
    EXPECT_TRUE(ui.pushed.empty());
    EXPECT_EQ(field(), QStringLiteral("ABCD-EFGH-IJKL@mv2025.alpha"));

    // The lot is granted, the new keys are not taken.
    ASSERT_TRUE(demo.injectFault({QStringLiteral("http-500"), QStringLiteral("/alpha"),
                                  QStringLiteral("key-submission"), 1}));
    index->onErrorMessageDismiss();
    EXPECT_FALSE(index->errorMessage);
    submit(kMeetingCode + QStringLiteral("@mv2025.alpha"));
    EXPECT_EQ(errorText(), QStringLiteral("[ERROR]: statusCode is: 500!"));
    EXPECT_TRUE(ui.pushed.empty());
    EXPECT_FALSE(field().isEmpty());
    for (const auto& server : wallet->servers) {
        EXPECT_FALSE(wallet->accountForEvent(*server, kMeeting));
    }
}

TEST_P(HomeController, ServerSelectionChecksTheKeysAndCollectsDepositedCodes) {
    const std::shared_ptr<ApiServer> alpha = listedAlpha();
    ASSERT_TRUE(alpha);
    registerAsAnna(alpha);
    LogCapture log;

    // Back without a server: no key check, no codes.
    QCoro::waitFor(index->goToServerPage());
    EXPECT_EQ(ui.pushedNames(), QStringList{QStringLiteral("ApiServerPage")});
    EXPECT_FALSE(wallet->walletAccount->pubKeysOnServerValid);
    EXPECT_FALSE(log.contains(QStringLiteral("pubKeysOnServerValid==")));
    EXPECT_TRUE(ui.dialogs.empty());

    // The home screen lists the user's events: none yet.
    QCoro::waitFor(index->requestEvents());
    ASSERT_TRUE(index->myEvents && index->myEvents->empty());

    // The selection screen makes alpha the home screen's server. The notes
    // about the codes stay open until the test closes them.
    ui.onPush = [&](const std::shared_ptr<PageRequest>& request) -> std::any {
        if (request->pageName() == u"ApiServerPage") {
            alpha->loadAccountsFromWallet(wallet);
            index->setApiServer(alpha);
        }
        return {};
    };
    ui.holdInformation = true;
    bool returned = false;
    const auto selectServer = [](IndexController* index, bool* returned) -> QCoro::Task<> {
        co_await index->goToServerPage();
        *returned = true;
    };
    selectServer(index, &returned);
    ASSERT_TRUE(waitUntil([&] { return ui.heldDialogs() > 0; }));
    EXPECT_EQ(wallet->walletAccount->pubKeysOnServerValid, true);
    EXPECT_TRUE(
        log.contains(QStringLiteral("goToServerPage().then await _checkUsersPubKeyOnServer: "
                                    "pubKeysOnServerValid==true, Server: ") +
                     alpha->url));
    EXPECT_TRUE(alpha->newKeysChecked);
    EXPECT_FALSE(index->checkingForCodes);

    // The festival's code opened and was redeemed; the retreat's was made for
    // another key. The good news comes first, and alone: the failure waits
    // until it is closed.
    const auto festival = wallet->accountForEvent(*alpha, kFestival, true);
    ASSERT_TRUE(festival);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs.front().title, QStringLiteral("Neue Zugangsschlüssel"));
    EXPECT_TRUE(
        ui.dialogs.front().text.startsWith(QStringLiteral("Du hast für die Veranstaltung \"")));
    EXPECT_TRUE(ui.dialogs.front().text.endsWith(
        QStringLiteral("\" neue Schlüssel erhalten und kannst an dieser teilnehmen, sobald die "
                       "Veranstaltung gestartet wird")));
    // Meanwhile the home screen lists the festival.
    ASSERT_TRUE(waitUntil([&] { return !index->loadingEvents; }));
    ASSERT_TRUE(index->myEvents);
    ASSERT_EQ(index->myEvents->size(), 1u);
    EXPECT_EQ(index->myEvents->front().event->id, kFestival);

    ASSERT_TRUE(ui.closeHeldDialog());
    ASSERT_TRUE(waitUntil([&] { return ui.heldDialogs() > 0; }));
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs.back().title, QStringLiteral("Fehler"));
    EXPECT_TRUE(ui.dialogs.back().text.endsWith(
        QStringLiteral("\" Schlüssel erhalten, diese konnten jedoch nicht entschlüsselt werden.")));
    for (const auto& dialog : ui.dialogs) {
        EXPECT_EQ(dialog.kind, FakeInteraction::Dialog::Kind::information);
    }
    EXPECT_FALSE(returned);
    ASSERT_TRUE(ui.closeHeldDialog());
    ASSERT_TRUE(waitUntil([&] { return returned; }));
    ui.holdInformation = false;
    EXPECT_FALSE(wallet->accountForEvent(*alpha, kRetreat, true));
    ASSERT_TRUE(festival->lotCode);
    EXPECT_FALSE(log.contains(*festival->lotCode));
    const auto stored = storedWallet();
    ASSERT_TRUE(stored && stored->servers.size() == 1u);
    EXPECT_TRUE(stored->accountForEvent(*stored->servers.front(), kFestival, true));

    // The next check: the festival has its account, the retreat's code is
    // only logged as known.
    ui.clearRecords();
    QCoro::waitFor(index->checkForNewKeys());
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(
        log.contains(QStringLiteral("_checkForNewKeys: lotCodeFromDeposit: old wrong lotCode:  ")));
    EXPECT_EQ(wallet->accountForEvent(*alpha, kFestival, true), festival);
}

TEST_P(HomeController, StartLockAndDelete) {
    // Start with a deep link that came before the home screen: the field
    // takes its code, nothing is redeemed.
    std::function<void(QString)> deliver;
    index->deepLinks = [&](QObject* key, std::function<void(QString)> action) {
        EXPECT_EQ(key, index);
        deliver = std::move(action);
        return std::optional<QString>(kMeetingCode + QStringLiteral("@mv2025.alpha"));
    };
    index->updateCheck = []() -> QCoro::Task<bool> { co_return true; };
    index->initController();
    EXPECT_TRUE(index->initialised && index->ready && index->updateAvailable);
    EXPECT_EQ(ControllerRegistry::instance().find<ShortCodeController>(),
              index->shortCodeController());
    EXPECT_EQ(field(), kMeetingCode + QStringLiteral("@mv2025.alpha"));
    EXPECT_EQ(ui.broughtToFront, 1);
    EXPECT_TRUE(waitUntil([this] { return ui.broughtToFront == 2; }));  // the delayed restore
    ASSERT_TRUE(deliver);
    deliver(QString());  // an empty link changes nothing
    EXPECT_EQ(field(), kMeetingCode + QStringLiteral("@mv2025.alpha"));
    deliver(QStringLiteral("alpha"));
    EXPECT_EQ(field(), QStringLiteral("alpha"));
    EXPECT_TRUE(ui.pushed.empty());
    const int redrawsBefore = redraws;
    index->initController();  // works once
    EXPECT_EQ(redraws, redrawsBefore);

    // Unlocking through the unlock screen.
    ui.answerPush(QStringLiteral("DecryptWalletPage"), wallet);
    QCoro::waitFor(index->onWalletChoose(wallet));
    ASSERT_EQ(ui.pushedOf<DecryptWalletPageRequest>().size(), 1u);
    EXPECT_EQ(ui.pushedOf<DecryptWalletPageRequest>().front()->wallet, wallet);
    EXPECT_EQ(home.controller->wallet, wallet);
    EXPECT_FALSE(index->response.busy);
    QCoro::waitFor(index->requestEvents());
    EXPECT_TRUE(index->myEvents);

    // Locking forgets the events, the server and the profile.
    index->setApiServer(std::make_shared<ApiServer>(demo.serverUrl(QStringLiteral("alpha"))));
    QCoro::waitFor(index->lockWallet());
    EXPECT_FALSE(index->myEvents);
    EXPECT_FALSE(index->apiServer());
    EXPECT_FALSE(home.controller->wallet);

    // Deleting asks first; "Abbrechen" keeps the profile.
    index->_onWalletDecrypted(wallet);
    ui.confirmAnswers = {false, true};
    EXPECT_FALSE(QCoro::waitFor(index->deleteWallet()));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs.front().title, QStringLiteral("Schlüsselbund 'Anna' löschen?"));
    EXPECT_EQ(ui.dialogs.front().buttons, QStringLiteral("Löschen|Abbrechen"));
    EXPECT_EQ(home.controller->walletsInBox().size(), 1u);
    EXPECT_TRUE(QCoro::waitFor(index->deleteWallet()));
    EXPECT_TRUE(home.controller->walletsInBox().empty());
    EXPECT_FALSE(home.controller->wallet);
}

// Refusals need no server: each is logged and nothing is asked.
INSTANTIATE_TEST_SUITE_P(AnswerProfiles, HomeController,
                         ::testing::ValuesIn(DemoServer::kAnswerProfiles),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return info.param.toStdString();
                         });

TEST(HomeControllerChecks, CollectingDepositedCodesNeedsRegisteredKeys) {
    ProfileHome home;
    FakeInteraction ui;
    IndexController index{ControllerRegistry::instance().context()};
    auto wallet = newUnlockedWallet(QStringLiteral("Anna"), kPassword);
    index._onWalletDecrypted(wallet);

    struct Case {
        std::shared_ptr<ApiServer> server;
        std::optional<bool> keysValid;
        const char* log;
    };
    const Case cases[] = {
        {nullptr, true, "checkForNewKeys: Not checked; server == null"},
        {std::make_shared<ApiServer>(QString()), true,
         "checkForNewKeys: Not checked; server url: "},
        {std::make_shared<ApiServer>(QStringLiteral("https://127.0.0.1:1/alpha")), std::nullopt,
         "checkForNewKeys: Not checked; pubKeysOnServerValid == null"},
        {std::make_shared<ApiServer>(QStringLiteral("https://127.0.0.1:1/alpha")), false,
         "checkForNewKeys: Not checked; pubKeysOnServerValid != true"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.log);
        index.setApiServer(each.server);
        wallet->walletAccount->pubKeysOnServerValid = each.keysValid;
        LogCapture log;
        EXPECT_FALSE(index.allowCheckForNewKeys());
        QCoro::waitFor(index.checkForNewKeys());
        EXPECT_TRUE(log.contains(QString::fromUtf8(each.log)));
        EXPECT_FALSE(index.checkingForCodes);
        if (each.server) {
            EXPECT_FALSE(each.server->newKeysChecked);
        }
    }
    EXPECT_TRUE(ui.dialogs.empty());

    // Drawing the server card before the keys are known tries once more a
    // moment later.
    index.newKeysRetryDelay = std::chrono::milliseconds(0);
    LogCapture log;
    const auto refusals = [&log] {
        return log.lines.filter(QStringLiteral("pubKeysOnServerValid != true")).size();
    };
    index.triggerCheckForNewKeys();
    EXPECT_EQ(refusals(), 1);
    EXPECT_TRUE(waitUntil([&] { return refusals() == 2; }));
}

}  // namespace
