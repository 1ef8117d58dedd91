// The verification controller against the demo server's verification
// service, with a fake browser window behind the interface of the
// trelvo-browser process: the desktop run to a registered profile, its
// failures and cancellations, and documents no real service sends (served by
// a scripted HTTPS server).

#include "controllers/server_user_manager/key_manager_page_controller.h"

#include "controllers/server_user_manager/identity_registration.h"
#include "support/demo_server.h"
#include "support/fake_interaction.h"
#include "support/https_test_server.h"
#include "support/log_capture.h"
#include "support/print_qstring.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"
#include "support/verification_profile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// Lets the event loop run (the controller's detached work) until `done`.
bool waitUntil(const std::function<bool()>& done, int limitMs = 20000) {
    // Each pass starts a nested event loop that a 10 ms timer ends, so timers, sockets and
    // suspended coroutines make progress between two checks. A condition that already holds
    // returns at once without a pass.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Asked once more after the loop, so a condition that came true during the last pass still
    // counts although the limit is over.
    return done();
}

// The condition never holds, so this spends the full time with the event loop running. Tests use
// it to show that something does not happen, such as a further poll.
void runFor(int ms) {
    (void)waitUntil([] { return false; }, ms);
}

// The status fetches the controller made so far.
int fetches(const LogCapture& log) {
    // The log is the only counter here, so the result depends on the wording of that line.
    // Requests to the register address log the same text and are counted along with the status
    // polls.
    return int(log.lines.filter(QStringLiteral("_loadDataFromKeyServer; url: ")).size());
}

// Against the server in each of its answer profiles.
class DemoVerification : public ::testing::TestWithParam<QString>, protected VerificationProfile {
protected:
    // GetParam() is static, so the base class can already be given the answer profile before the
    // fixture itself exists.
    DemoVerification() : VerificationProfile(GetParam()) {}

    // The order matters: the wallet is opened first, then the server's details are requested, and
    // the address of its verification service must be known before the controller is given the
    // server. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        ASSERT_TRUE(home.controller->onWalletDecrypted(wallet));
        server = std::make_shared<ApiServer>(demo.serverUrl(QStringLiteral("alpha")));
        ASSERT_TRUE(
            QCoro::waitFor(server->requestServerDetails(nullptr)).isOk(QStringLiteral("test")));
        ASSERT_FALSE(server->keyManager.isEmpty());
        controller.apiServer = server;
    }

    // The window opened last. Null before the first one is opened and again once that window has
    // been let go, so tests also use it to wait for the end of a window.
    [[nodiscard]] FakeBrowserWindow* window() const {
        return ui.browserWindows.empty() ? nullptr : ui.browserWindows.back().data();
    }

    // The first document's redirect leads to the log-in page; the user
    // clicks "Fenster öffnen".
    void openWindowOnLogin() {
        // The returned task is dropped and the work goes on detached, which is why the address is
        // waited for. It is copied to loginUrl before the click, since opening the window empties
        // urlToOpen.
        controller.startRegistration();
        ASSERT_TRUE(waitUntil([this] { return !controller.urlToOpen.isEmpty(); }));
        loginUrl = controller.urlToOpen;
        controller.onOpenBrowserWindow();
        ASSERT_NE(window(), nullptr);
        ASSERT_EQ(window()->openedUrls, QStringList{loginUrl});
    }

    // The user logs in on the page the window shows, as its form does.
    void logInInWindow(const QString& user) const {
        // The log-in goes straight to the demo server and does not touch the fake window. The
        // controller can learn of it only from its next status poll.
        ASSERT_TRUE(demo.logInOnLoginPage(loginUrl, user));
    }

    // Members are built in this order and destroyed in reverse, so the log capture and the fake
    // user interface exist before the controller and outlive it. Keep the controller behind them.
    LogCapture log;
    FakeInteraction ui;
    std::shared_ptr<ApiServer> server;
    KeyManagerPageController controller{ControllerRegistry::instance().context()};
    QString loginUrl;
};

// The whole run in one test: startLogin, the wait for the click, polling while the window is open,
// the log-in, the key submission and finish. Afterwards it checks the account in memory, the
// stored profile, the log and the back action.
TEST_P(DemoVerification, DesktopRunRegistersTheProfileAndStoresIt) {
    controller.startRegistration();
    // Checked before the event loop has run, so the state must be set before the task first
    // suspends.
    EXPECT_EQ(controller.regStatus, RegStatus::startLogin);
    ASSERT_TRUE(waitUntil([this] { return controller.waitingForOpenWindowClick(); }));
    // A log-in page on the service's own host: the window is asked for.
    EXPECT_FALSE(controller.externalRedirect);
    EXPECT_TRUE(controller.showWebView);
    EXPECT_TRUE(controller.urlToOpen.startsWith(server->keyManager + QStringLiteral("/login")));
    EXPECT_FALSE(controller.redirect);
    // Nothing is polled until the window is open.
    runFor(1500);
    // The one fetch is that of the first document. The wait of 1500 ms is longer than the polling
    // interval of one second, so a poll started too early would make it two.
    EXPECT_EQ(fetches(log), 1);

    loginUrl = controller.urlToOpen;
    controller.onOpenBrowserWindow();
    EXPECT_FALSE(controller.waitingForOpenWindowClick());
    EXPECT_TRUE(controller.webTabIsOpen);
    EXPECT_TRUE(controller.urlToOpen.isEmpty());
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->openedUrls, QStringList{loginUrl});
    // The service knows no one yet: polled once a second, state startLogin.
    ASSERT_TRUE(waitUntil([this] { return fetches(log) >= 3; }, 5000));
    EXPECT_EQ(controller.regStatus, RegStatus::startLogin);
    EXPECT_FALSE(controller.keyData);

    logInInWindow(QStringLiteral("anna"));
    ASSERT_TRUE(waitUntil([this] { return controller.regStatus == RegStatus::finish; }));
    // The controller itself asks for the window to be closed, and only once, although finishing
    // and the closing of the window both pass through it.
    EXPECT_EQ(ui.browserCloseRequests, 1);
    EXPECT_TRUE(waitUntil([this] { return window() == nullptr; }));  // and let go
    EXPECT_FALSE(controller.webTabIsOpen);
    EXPECT_FALSE(controller.serverResponse.busy);
    EXPECT_FALSE(controller.serverResponse.errorMessage());
    const std::shared_ptr<Account> own = wallet->walletAccount;
    EXPECT_EQ(own->userId, QStringLiteral("anna-2026"));
    EXPECT_EQ(own->pubKeysOnServerValid, true);
    // Read back from the profile store, since the account in memory would show the new id even if
    // it had never been saved.
    const std::shared_ptr<Wallet> stored = storedWallet();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->walletAccount->userId, QStringLiteral("anna-2026"));

    // The credential reached the server, never the log.
    ASSERT_TRUE(controller.keyData && controller.keyData->credential);
    const QString credential = *controller.keyData->credential;
    // The length gives the next check its meaning: an empty text is contained in every log, and a
    // very short one could turn up by chance.
    EXPECT_GE(credential.size(), 8);
    EXPECT_FALSE(log.contains(credential));
    EXPECT_TRUE(log.contains(QStringLiteral("_parseJson; map:")));
    // The log keeps only the length of the credential: one of 8 characters appears as "(8
    // characters)".
    EXPECT_TRUE(
        log.contains(QStringLiteral("\"credential\":\"(%1 characters)\"").arg(credential.size())));
    // Nor does the session that the service's addresses carry: whoever has
    // it can poll the status and take the credential first.
    const QString session = QUrlQuery(QUrl(loginUrl)).queryItemValue(QStringLiteral("session"));
    // As with the credential, a missing or very short session would make the search of the log say
    // nothing.
    ASSERT_GE(session.size(), 16);
    EXPECT_FALSE(log.contains(session)) << log.all().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("_loadDataFromKeyServer; url: ") + server->keyManager +
                             QStringLiteral("/status?[redacted, ")));

    // Polling ended with the window; back now leads to a new home screen.
    const int after = fetches(log);
    runFor(1500);
    EXPECT_EQ(fetches(log), after);
    // After finish the controller replaces the home screen itself and returns false, so the caller
    // must not close the page as well. The state stays finish, while after a cancellation the same
    // call returns true and sets aborted.
    EXPECT_FALSE(controller.onWillPop());
    EXPECT_EQ(ui.homeReplacements, 1);
    EXPECT_EQ(controller.regStatus, RegStatus::finish);
}

// The service knows bernd but has him as unregistered, so the controller must call the register
// address before it can submit keys. The log shows which way was taken: onRegister, and not
// onRenewal.
TEST_P(DemoVerification, AnUnregisteredParticipantIsRegisteredAtTheServiceFirst) {
    openWindowOnLogin();
    logInInWindow(QStringLiteral("bernd"));
    ASSERT_TRUE(waitUntil([this] { return controller.regStatus == RegStatus::finish; }));
    EXPECT_TRUE(log.contains(QStringLiteral("requestApiStatus; participantStatus: unregistered")));
    EXPECT_TRUE(log.contains(QStringLiteral("onRegister")));
    EXPECT_FALSE(log.contains(QStringLiteral("onRenewal")));
    EXPECT_TRUE(log.contains(QStringLiteral("_loadDataFromKeyServer; url: ") + server->keyManager +
                             QStringLiteral("/register?[redacted, ")));
    // Compared with the id the service handed out in this run, not with a fixed text as for anna.
    EXPECT_EQ(wallet->walletAccount->userId, controller.keyData->participantId);
}

TEST_P(DemoVerification, ARefusedKeySubmissionEndsInErrorAndLeavesTheAccountAsItWas) {
    // Limited to the key submission, so fetching the server's details and the other messages to
    // the same path still work and the run gets as far as sending the keys.
    ASSERT_TRUE(demo.injectFault({.kind = QStringLiteral("failure-notice"),
                                  .path = QStringLiteral("/alpha"),
                                  .messageType = QStringLiteral("key-submission")}));
    // The id of an earlier registration, stored.
    wallet->walletAccount->userId = QStringLiteral("anna-alt");
    // Saved before the run, so that both the account in memory and the stored profile hold an id
    // that differs from anna-2026. An id taken over too early would show in either.
    ASSERT_TRUE(home.controller->onWalletChanged());
    openWindowOnLogin();
    logInInWindow(QStringLiteral("anna"));
    ASSERT_TRUE(waitUntil([this] { return controller.regStatus == RegStatus::error; }));
    ASSERT_TRUE(controller.serverResponse.errorMessage());
    EXPECT_TRUE(controller.serverResponse.errorMessage()->contains(QStringLiteral("versagt")));
    EXPECT_FALSE(controller.serverResponse.busy);
    // The id and credential of the attempt must not stay in the account after a refusal, or the
    // next save of the wallet would store an id whose keys the server never accepted.
    EXPECT_EQ(wallet->walletAccount->userId, QStringLiteral("anna-alt"));
    EXPECT_FALSE(wallet->walletAccount->credential);
    EXPECT_NE(wallet->walletAccount->pubKeysOnServerValid, true);
    // The next save keeps it.
    ASSERT_TRUE(home.controller->onWalletChanged());
    EXPECT_EQ(storedWallet()->walletAccount->userId, QStringLiteral("anna-alt"));

    // The status buttons still ask the service; the process waits for a restart.
    const int before = fetches(log);
    // Called directly, as no window is open to drive the polling. The answer still fills keyData,
    // but the error state holds, so the keys are not submitted a second time by a mere status
    // request.
    QCoro::waitFor(controller.requestApiStatus());
    EXPECT_EQ(fetches(log), before + 1);
    EXPECT_TRUE(controller.keyData);
    EXPECT_EQ(controller.regStatus, RegStatus::error);

    // The task ends only when the first document has been handled, so the checks below need no
    // waitUntil. A restart must drop the old participant and the old message before it asks for
    // the window again.
    QCoro::waitFor(controller.startRegistration());
    EXPECT_EQ(controller.regStatus, RegStatus::startLogin);
    EXPECT_FALSE(controller.keyData);
    EXPECT_FALSE(controller.serverResponse.errorMessage());
    EXPECT_TRUE(controller.waitingForOpenWindowClick());
}

TEST_P(DemoVerification, AcceptedKeysThatCannotBeStoredAreReportedNotFinished) {
    openWindowOnLogin();
    // The profile store's folder is gone: the store cannot write the profile.
    const QString dataDir = home.dataDir.path();
    // Removed only now, after SetUp has opened the wallet, and before the log-in, so that the save
    // following the key submission is the one that fails.
    ASSERT_TRUE(QDir(dataDir).removeRecursively());
    // Once more in vain, then the user gives up.
    ui.confirmAnswers = {true, false};
    logInInWindow(QStringLiteral("anna"));
    ASSERT_TRUE(waitUntil([this] { return controller.regStatus == RegStatus::error; }));
    // One dialog for each failed save: the first answer, true, tries again and fails again, the
    // second, false, gives up. That makes two dialogs and ends in error.
    const auto asked = ui.dialogsTitled(QStringLiteral("Benutzerprofil nicht gespeichert"));
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked.front().buttons, QStringLiteral("Erneut speichern|Abbrechen"));
    EXPECT_TRUE(asked.front().text.startsWith(profileNotStoredText(server->host())));
    EXPECT_FALSE(controller.serverResponse.busy);
    EXPECT_EQ(controller.serverResponse.errorMessage(),
              QStringLiteral("[ERROR]: ") + profileNotStoredText(server->host()));
    // The server holds the keys; the profile in memory keeps the id, so a
    // save once the store works again has it.
    EXPECT_EQ(wallet->walletAccount->pubKeysOnServerValid, true);
    EXPECT_EQ(wallet->walletAccount->userId, QStringLiteral("anna-2026"));
    // With the folder back, an ordinary save must succeed without a new registration, using the id
    // that was kept in memory.
    ASSERT_TRUE(QDir().mkpath(dataDir));
    ASSERT_TRUE(home.controller->onWalletChanged());
    EXPECT_EQ(storedWallet()->walletAccount->userId, QStringLiteral("anna-2026"));
}

TEST_P(DemoVerification, RegisteringTwiceInARowSubmitsTheKeysOnce) {
    // The log-in is made at the service without the controller, so the credential is real while
    // the controller has not started a run. That allows _registerParticipant to be called by
    // itself with data built by hand.
    const DemoServer::VerifiedLogin login =
        demo.logInAtVerificationService(server->keyManager, QStringLiteral("anna"));
    ASSERT_FALSE(login.credential.isEmpty());
    KeyData data;
    data.participantId = login.participantId;
    data.profileId = QStringLiteral("1");
    data.credential = login.credential;
    // Counted beforehand because SetUp has already talked to the server. The check below is on the
    // difference, which must be one.
    const int posts = int(demo.log().count(QStringLiteral("<- POST /alpha (")));

    // Both calls are made before the event loop runs again. The first runs up to its first
    // suspension and has set registerKeys by then, so the second finds that state and returns
    // without sending anything.
    QCoro::Task<> first = controller._registerParticipant(data);
    QCoro::Task<> second = controller._registerParticipant(data);
    EXPECT_EQ(controller.regStatus, RegStatus::registerKeys);
    EXPECT_TRUE(controller.serverResponse.busy);
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(controller.regStatus, RegStatus::finish);
    EXPECT_EQ(int(demo.log().count(QStringLiteral("<- POST /alpha ("))), posts + 1);
    EXPECT_TRUE(log.contains(
        QStringLiteral("_registerParticipant -> regStatus: RegStatus.registerKeys -> ignore")));
}

TEST_P(DemoVerification, ClosingTheWindowByHandCancelsAndEndsThePolling) {
    openWindowOnLogin();
    // Two fetches are the first document and at least one poll, so polling is known to be running
    // when the window is closed.
    ASSERT_TRUE(waitUntil([this] { return fetches(log) >= 2; }, 5000));
    window()->userCloses();
    ASSERT_TRUE(waitUntil([this] { return controller.regStatus == RegStatus::canceled; }));
    // The user closed the window, so the controller must not ask for it to be closed again.
    EXPECT_EQ(ui.browserCloseRequests, 0);
    EXPECT_FALSE(controller.webTabIsOpen);
    EXPECT_FALSE(controller.waitingForOpenWindowClick());
    EXPECT_EQ(window(), nullptr);
    const int after = fetches(log);
    // More than two polling intervals, so a timer still running would have made itself known.
    runFor(2500);
    EXPECT_EQ(fetches(log), after);
    // The back action still ends the screen, as "aborted".
    EXPECT_TRUE(controller.onWillPop());
    EXPECT_EQ(controller.regStatus, RegStatus::aborted);
}

TEST_P(DemoVerification, AnAnswerArrivingAfterTheUserCancelledIsDropped) {
    // Holds back the first document for 800 ms, which leaves time to cancel while the request is
    // under way.
    ASSERT_TRUE(demo.injectFault({.kind = QStringLiteral("delay"),
                                  .path = QStringLiteral("/alpha/verify"),
                                  .delayMs = 800}));
    QCoro::Task<> starting = controller.startRegistration();
    // The coroutine starts at once, so the request is already pending here without a turn of the
    // event loop.
    ASSERT_TRUE(controller.keyServerRequest);
    controller.onUserAbort();
    EXPECT_EQ(controller.regStatus, RegStatus::canceled);
    // Waits until the delayed answer has been dealt with. Only then do the checks below show that
    // it changed nothing.
    QCoro::waitFor(std::move(starting));
    EXPECT_EQ(controller.regStatus, RegStatus::canceled);
    EXPECT_FALSE(controller.redirect);
    EXPECT_FALSE(controller.urlStatus);
    EXPECT_TRUE(controller.urlToOpen.isEmpty());
    EXPECT_FALSE(controller.waitingForOpenWindowClick());
    // Cancelled ends every request.
    QCoro::waitFor(controller.requestApiStatus());
    // Still the one fetch of the start: a status request in the cancelled state returns without
    // fetching.
    EXPECT_EQ(fetches(log), 1);
}

TEST_P(DemoVerification, AFailedFetchEndsInError) {
    struct Case {
        const char* kind;
        int delayMs;
    };
    // "delay" beyond the 10-second limit; "not-yaml" answers 200 with a text
    // that is no JSON object either; "deep-nesting" a JSON object nested
    // 100,000 levels deep, "oversize" 32 MiB.
    for (const Case c : {Case{"http-500", 0}, Case{"not-yaml", 0}, Case{"delay", 12000},
                         Case{"deep-nesting", 0}, Case{"oversize", 0}}) {
        SCOPED_TRACE(c.kind);
        // Set before the start because the fetch begins with that call. The same controller serves
        // all the cases, so each round also shows that a run can be started again from error.
        ASSERT_TRUE(demo.injectFault({.kind = QLatin1String(c.kind),
                                      .path = QStringLiteral("/alpha/verify"),
                                      .delayMs = c.delayMs}));
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(controller.startRegistration());
        EXPECT_EQ(controller.regStatus, RegStatus::error);
        EXPECT_FALSE(controller.keyServerRequest);
        EXPECT_FALSE(controller.waitingForOpenWindowClick());
        EXPECT_TRUE(log.contains(QStringLiteral("_parseJson; parse error")));
        if (c.delayMs > 0) {
            // The lower bound allows half a second of slack under the 10-second limit. The upper
            // one lies below the 12-second delay, so the controller must have given up by itself
            // and not because the answer came.
            EXPECT_GE(clock.elapsed(), 9500);
            EXPECT_LT(clock.elapsed(), 11900);
        }
    }
}

// The service reached by another name than the one its pages use: its
// log-in page counts as an identity provider's.
TEST_P(DemoVerification, OnAnIdentityProvidersPageTheWindowClosesWithoutRegistering) {
    // Both names reach the same server, but the host in keyManager no longer equals the one in the
    // log-in address. That difference alone sets externalRedirect.
    server->keyManager.replace(QStringLiteral("://127.0.0.1:"), QStringLiteral("://localhost:"));
    openWindowOnLogin();
    EXPECT_TRUE(controller.externalRedirect);
    ASSERT_TRUE(waitUntil([this] { return fetches(log) >= 2; }, 5000));
    logInInWindow(QStringLiteral("anna"));
    ASSERT_TRUE(waitUntil([this] { return window() == nullptr; }));
    EXPECT_EQ(ui.browserCloseRequests, 1);
    // The credential has arrived and would be enough to register. The state nevertheless stays
    // startLogin and the account gets no id, which is what separates this case from a log-in on
    // the service's own page.
    ASSERT_TRUE(controller.keyData && controller.keyData->credential);
    EXPECT_FALSE(controller.webTabIsOpen);
    EXPECT_EQ(controller.regStatus, RegStatus::startLogin);
    const int after = fetches(log);
    runFor(2500);
    EXPECT_EQ(fetches(log), after);
    EXPECT_EQ(controller.regStatus, RegStatus::startLogin);
    EXPECT_FALSE(wallet->walletAccount->userId);
}

TEST_P(DemoVerification, ClosingByHandKeepsTheStateOnlyForACompleteParticipant) {
    // No status stands for no keyData at all, not for a participant whose status is unknown.
    struct Case {
        std::optional<QString> participantStatus;
        RegStatus expected;
    };
    for (const Case& c : {Case{std::nullopt, RegStatus::canceled},
                          Case{QStringLiteral("unregistered"), RegStatus::canceled},
                          Case{QStringLiteral("complete"), RegStatus::startLogin}}) {
        SCOPED_TRACE(c.participantStatus.value_or(QStringLiteral("no keyData")).toStdString());
        // State, participant and address are set by hand, so that closing the window can be tried
        // in each situation without a run at the service.
        controller.regStatus = RegStatus::startLogin;
        controller.keyData.reset();
        if (c.participantStatus) {
            controller.keyData = KeyData{.participantId = QStringLiteral("anna-2026"),
                                         .profileId = QStringLiteral("7"),
                                         .participantStatus = c.participantStatus};
        }
        controller.urlToOpen = server->keyManager;
        controller.onOpenBrowserWindow();
        ASSERT_NE(window(), nullptr);
        window()->userCloses();
        ASSERT_TRUE(waitUntil([this] { return window() == nullptr; }));
        // With complete the state stays startLogin. Without a participant, or with an unregistered
        // one, closing the window counts as giving up.
        EXPECT_EQ(controller.regStatus, c.expected);
        EXPECT_FALSE(controller.webTabIsOpen);
        // Let the poll of the opened window pass before the next case.
        runFor(1200);
    }
}

// Documents served by a scripted service.
INSTANTIATE_TEST_SUITE_P(AnswerProfiles, DemoVerification,
                         ::testing::ValuesIn(DemoServer::kAnswerProfiles),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // The profile name becomes part of the test name, so it may hold only
                             // letters, digits and underscores and must not occur twice.
                             return info.param.toStdString();
                         });

// Replaces the demo server with one that answers from a table of paths and bodies, so a test
// decides exactly what the controller has to read. The details of the voting server are never
// requested; its addresses are set by hand.
class ScriptedVerification : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.isListening());
        service.setHandler([this](const HttpsTestServer::Request& request) {
            // Looked up at each request, so a test can change a document between two fetches. A
            // path without an entry answers 404 with an empty object.
            const auto found = documents.constFind(request.path);
            if (found == documents.constEnd()) {
                return HttpsTestServer::Reply{.status = 404, .body = "{}"};
            }
            return HttpsTestServer::Reply{.body = *found, .contentType = "application/json"};
        });
        server = std::make_shared<ApiServer>(service.url(QStringLiteral("/voting")));
        server->keyManager = service.url(QStringLiteral("/verify"));
        controller.apiServer = server;
    }

    // In the order of arrival, so the last entry is the latest request.
    [[nodiscard]] QStringList fetchedPaths() const {
        QStringList paths;
        for (const auto& request : service.requests()) {
            paths << request.path;
        }
        return paths;
    }

    HttpsTestServer service;
    // Declared after the service, whose certificate file it names, and before the controller, so
    // the variable is set before the controller can make a connection.
    ScopedEnv caFile{"TRELVO_CA_FILE", service.caFile().toUtf8()};
    LogCapture log;
    FakeInteraction ui;
    QHash<QString, QByteArray> documents;
    std::shared_ptr<ApiServer> server;
    KeyManagerPageController controller{ControllerRegistry::instance().context()};
};

TEST_F(ScriptedVerification, UnreadableDocumentsEndInError) {
    // The text around the filling adds 18 bytes, so this is 1,048,594 bytes, 18 over 1 MiB. It is
    // well-formed JSON, so only its size can be the reason for the refusal.
    const QByteArray big = "{\"url_status\": \"" + QByteArray(1024 * 1024, 'x') + "\"}";
    // Here the frame has 11 bytes: 1,048,576 - 20 + 11 is 1,048,567, nine bytes under the limit.
    const QByteArray justBelow = "{\"pad\": \"" + QByteArray(1024 * 1024 - 20, 'x') + "\"}";
    struct Case {
        const char* name;
        QByteArray document;
        RegStatus expected;
    };
    // The last two cases are readable and leave the run in startLogin, but name no participant.
    // That is why keyData must be empty after every case, refused or not.
    for (const Case& c : {
             Case{"credential without profile", R"({"credential": "geheim-123"})",
                  RegStatus::error},
             Case{"not JSON", "<html>Anmeldung</html>", RegStatus::error},
             Case{"a list", "[1, 2]", RegStatus::error},
             Case{"redirect of the wrong kind", R"({"redirect": 5})", RegStatus::error},
             Case{"participant id of the wrong kind",
                  R"({"profile": {"id": 7}, "participant_id": ["x"]})", RegStatus::error},
             Case{"larger than 1 MiB", big, RegStatus::error},
             Case{"just under 1 MiB", justBelow, RegStatus::startLogin},
             Case{"empty object", "{}", RegStatus::startLogin},
         }) {
        SCOPED_TRACE(c.name);
        documents.insert(QStringLiteral("/verify"), c.document);
        QCoro::waitFor(controller.startRegistration());
        EXPECT_EQ(controller.regStatus, c.expected);
        EXPECT_FALSE(controller.keyData);
    }
    // Neither the credential nor the unreadable text reaches the log.
    EXPECT_FALSE(log.contains(QStringLiteral("geheim-123")));
    EXPECT_FALSE(log.contains(QStringLiteral("Anmeldung"))) << log.all().toStdString();
    // The refused text appears only as its measure: 6 characters for the opening tag, 9 for the
    // word and 7 for the closing tag make 22, without a line break.
    EXPECT_TRUE(log.contains(QStringLiteral("[text of 22 characters, first line break at none]")));
}

TEST_F(ScriptedVerification, AMissingCredentialAsksForRegistrationOrRenewal) {
    struct Case {
        const char* status;
        QString expectedPath;
    };
    for (const Case& c : {Case{"unregistered", QStringLiteral("/verify/register")},
                          Case{"complete", QStringLiteral("/verify/renewal")},
                          Case{"expired", QStringLiteral("/verify/renewal")}}) {
        SCOPED_TRACE(c.status);
        // The numeric id 42 must arrive as the text "42", and " p-1 " without its blanks. There is
        // no credential, which is what makes the controller ask at one of the two addresses.
        documents.insert(
            QStringLiteral("/verify"),
            QStringLiteral(R"({"profile": {"id": 42}, "participant_id": " p-1 ",
                                          "participant_status": "%1",
                                          "url_register": "%2", "url_renewal": "%3"})")
                .arg(QLatin1String(c.status), service.url(QStringLiteral("/verify/register")),
                     service.url(QStringLiteral("/verify/renewal")))
                .toUtf8());
        // The service logged the profile out meanwhile: no participant.
        documents.insert(c.expectedPath, R"({"profile": {"id": 42}})");
        const qsizetype before = service.requests().size();
        QCoro::waitFor(controller.startRegistration());
        // startRegistration has ended with the first document, while the follow-up request runs on
        // detached, so the participant is still there at this point.
        ASSERT_TRUE(controller.keyData);
        EXPECT_EQ(controller.keyData->participantId, QStringLiteral("p-1"));
        EXPECT_EQ(controller.keyData->profileId, QStringLiteral("42"));
        // The second document has a profile but no participant_id, and reading it must clear the
        // participant kept so far.
        ASSERT_TRUE(waitUntil([this] { return !controller.keyData; }));
        // The first document and one follow-up. No window is open, so no polling adds to the
        // count.
        EXPECT_EQ(service.requests().size(), before + 2);
        EXPECT_EQ(fetchedPaths().constLast(), c.expectedPath);
        EXPECT_EQ(controller.regStatus, RegStatus::startLogin);
        // Without this the answer for the register address would remain during the renewal cases,
        // and a request to the wrong address would be served instead of getting 404.
        documents.remove(c.expectedPath);
    }
}

TEST_F(ScriptedVerification, LogoutForgetsTheParticipantAtOnce) {
    documents.insert(QStringLiteral("/verify"),
                     QStringLiteral(R"({"profile": {"id": "a"}, "participant_id": "p-1",
                                      "participant_status": "complete", "credential": "c-12345678",
                                      "url_logout": "%1"})")
                         .arg(service.url(QStringLiteral("/verify/logout")))
                         .toUtf8());
    documents.insert(QStringLiteral("/verify/logout"), "{}");
    // Built from the same document the service would serve, so the logout address comes with it,
    // but no request is made.
    controller.keyData =
        KeyData::fromMap(Value::parse(documents.value(QStringLiteral("/verify")).toStdString()))
            .value();
    controller.regStatus = RegStatus::error;
    // The participant is dropped before the task first suspends, as the next check shows without
    // running the event loop. The logout address must therefore be taken from keyData before it is
    // cleared.
    QCoro::Task<> loggingOut = controller.onLogout();
    EXPECT_FALSE(controller.keyData);
    QCoro::waitFor(std::move(loggingOut));
    // Only the logout address was called; the status is not fetched again afterwards.
    EXPECT_EQ(fetchedPaths(), QStringList{QStringLiteral("/verify/logout")});
    EXPECT_FALSE(controller.keyData);
}

// The table shows the rule: the host must be the service's own, and either the address carries
// success=1 or the log-in went through an external page. Another host is never a reason to ask,
// even with both.
TEST_F(ScriptedVerification, AFinishedPageAsksForTheStatusOnlyOnTheServicesHost) {
    documents.insert(QStringLiteral("/verify"), "{}");
    struct Case {
        const char* uri;
        bool externalRedirect;
        bool asks;
    };
    const QString own = service.url(QStringLiteral("/verify/done"));
    // The same server under another name, so only the comparison of hosts can tell the two
    // addresses apart.
    const QString other =
        QString(own).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    for (const Case& c : {
             Case{"own?success=1", false, true},
             Case{"own?success=0", false, false},
             Case{"own", false, false},
             Case{"own", true, true},
             Case{"other?success=1", false, false},
             Case{"other?success=1", true, false},
         }) {
        SCOPED_TRACE(c.uri);
        const QString name = QLatin1String(c.uri);
        // The part before the question mark picks the address, the rest is appended:
        // "own?success=1" becomes the own address with "?success=1". Without a question mark,
        // mid() starts at the end of the name and adds nothing.
        const QString uri = (name.startsWith(QStringLiteral("own")) ? own : other) +
                            name.mid(name.indexOf(u'?') < 0 ? name.size() : name.indexOf(u'?'));
        controller.regStatus = RegStatus::startLogin;
        controller.externalRedirect = c.externalRedirect;
        const qsizetype before = service.requests().size();
        controller.onLoadStop(uri);
        // If a request was started it is pending by now and this waits for its end. If none was,
        // the condition holds at once.
        ASSERT_TRUE(waitUntil([this] { return !controller.keyServerRequest; }));
        EXPECT_EQ(service.requests().size(), before + (c.asks ? 1 : 0));
    }
}

TEST(KeyDataFromMap, NeedsParticipantAndProfileAndReadsTheTexts) {
    // The result has two levels: not ok means a field of the wrong kind, while ok with an empty
    // value means a readable document that names no participant.
    const auto read = [](const char* json) { return KeyData::fromMap(Value::parse(json)); };
    EXPECT_FALSE(read(R"({"participant_id": "p"})").value());
    EXPECT_FALSE(read(R"({"profile": {"id": 1}})").value());
    EXPECT_FALSE(read(R"({"profile": "x", "participant_id": "p"})").value());
    EXPECT_FALSE(read(R"({"profile": {"id": 1}, "participant_id": ""})").value());
    // An object as id is an error, unlike the profile given as a text above, which merely counts
    // as no profile.
    EXPECT_FALSE(read(R"({"profile": {"id": {"a": 1}}, "participant_id": "p"})").ok());
    const auto data = read(R"({"profile": {"id": 12.5}, "participant_id": " p ",
        "participant_status": "complete", "url_logout": "l", "url_register": "r",
        "url_renewal": "n", "credential": "never read here"})");
    ASSERT_TRUE(data.ok() && data.value());
    const KeyData& keyData = *data.value();
    EXPECT_EQ(keyData.participantId, QStringLiteral("p"));
    // A number becomes text as it stands, with its fraction, and is not rounded to a whole number.
    EXPECT_EQ(keyData.profileId, QStringLiteral("12.5"));
    EXPECT_EQ(keyData.participantStatus, QStringLiteral("complete"));
    EXPECT_EQ(keyData.urlLogout, QStringLiteral("l"));
    EXPECT_EQ(keyData.urlRegister, QStringLiteral("r"));
    EXPECT_EQ(keyData.urlRenewal, QStringLiteral("n"));
    // fromMap leaves the credential out even when the document has one. Code that builds keyData
    // this way must set it separately.
    EXPECT_FALSE(keyData.credential);
}

}  // namespace
