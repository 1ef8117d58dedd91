// The server selection controller against the demo server, with a scripted
// screen: the merged list, where selecting a server leads, and failures that
// keep the user on the screen.

#include "controllers/api_server/api_server_controller.h"

#include "controllers/home/index_controller.h"
#include "controllers/page_requests.h"
#include "support/demo_server.h"
#include "support/fake_interaction.h"
#include "support/fake_voting_server.h"
#include "support/print_qstring.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using ServerList = ApiServerController::ServerList;

// Builds a server as a profile holds it: the mark of an offered server is left untouched, and the
// accounts get nothing but their mode, since the tests only need their number.
std::shared_ptr<ApiServer> serverAt(const QString& url, const QString& shortCode = {},
                                    int accounts = 0) {
    auto server = std::make_shared<ApiServer>(url);
    server->shortCode = shortCode;
    for (int i = 0; i < accounts; ++i) {
        server->accounts->push_back(std::make_shared<Account>(Mode::event));
    }
    return server;
}

// Marks the server as coming from the server list, the kind that the merge takes as its second
// argument.
std::shared_ptr<ApiServer> offeredAt(const QString& url, const QString& shortCode) {
    auto server = serverAt(url, shortCode);
    server->fromServerList = true;
    return server;
}

// Keeps the order and any repeats, so comparing two results also shows a wrong order or a server
// listed twice.
QStringList urlsOf(const ServerList& servers) {
    QStringList urls;
    for (const auto& server : servers) {
        urls << server->url;
    }
    return urls;
}

// A started profile home with the current profile and a home controller
// that takes the chosen server.
class SelectionSetting {
protected:
    // The wallet is handed to the home first, then the home controller is registered before the
    // selection controller. Both controllers are moved into the registry, which owns them; the
    // fixture keeps plain pointers that are good only while the registry holds them. The wallet
    // check is an EXPECT because gtest's fatal assertions cannot be used in a constructor.
    explicit SelectionSetting() {
        EXPECT_TRUE(home.controller->onWalletDecrypted(wallet));
        index = ControllerRegistry::instance().put(
            std::make_unique<IndexController>(ControllerRegistry::instance().context()));
        controller = ControllerRegistry::instance().put(
            std::make_unique<ApiServerController>(ControllerRegistry::instance().context()));
        // Passing the controller as the context object as well ends the connection together with
        // it.
        QObject::connect(controller, &ApiServerController::changed, controller,
                         [this] { ++redraws; });
    }

    // Turns a missing message into a text, so that the absence of an error is compared and printed
    // in the same way as an error.
    [[nodiscard]] QString errorText() const {
        return controller->serverResponse.errorMessage().value_or(QStringLiteral("(none)"));
    }

    ProfileHome home;
    FakeInteraction ui;
    std::shared_ptr<Wallet> wallet =
        newUnlockedWallet(QStringLiteral("Anna"), QStringLiteral("Geheim-2026!"));
    IndexController* index = nullptr;
    ApiServerController* controller = nullptr;
    int redraws = 0;
};

// Against the server in each of its answer profiles.
class ServerSelection : public ::testing::TestWithParam<QString>, public SelectionSetting {
protected:
    void SetUp() override { ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString(); }

    // Loads the list and returns the very object the controller holds, which lets the tests
    // compare pointers later. If the address is missing, the failure is recorded and a new server
    // with that address is returned, so that callers never have to handle null.
    [[nodiscard]] std::shared_ptr<ApiServer> listed(const QString& path) {
        QCoro::waitFor(controller->initController());
        for (const auto& server : controller->serverList) {
            if (server->url == demo.serverUrl(path)) {
                return server;
            }
        }
        ADD_FAILURE() << path.toStdString() << " is not listed";
        return std::make_shared<ApiServer>(demo.serverUrl(path));
    }

    // The two variables below take their values from the demo server, so it must be declared
    // before them. The base class is built earlier still, which means the controllers already
    // exist when the variables are set; the list is therefore loaded only later, through
    // initController().
    DemoServer demo{DemoServer::Options{{}, {}, GetParam()}};
    ScopedEnv caFile{"TRELVO_CA_FILE", demo.caFile().toUtf8()};
    ScopedEnv serverList{"TRELVO_SERVER_LIST", demo.serverListFile().toUtf8()};
};

// Runs initController() three times on one controller: with an empty profile, with a profile
// holding two servers, and with an unreachable list. Each run must replace the previous list and
// not add to it, as the last one shows by shrinking from three servers to two.
TEST_P(ServerSelection, ListsTheProfilesServersThenTheOfferedOnesItDoesNotHold) {
    const QString alphaUrl = demo.serverUrl(QStringLiteral("alpha"));
    const QString betaUrl = demo.serverUrl(QStringLiteral("beta"));

    // A profile without servers: the server list as it comes, each titled
    // with its host and, since both share it, its short code.
    QCoro::waitFor(controller->initController());
    EXPECT_FALSE(controller->serverResponse.busy);
    EXPECT_EQ(errorText(), QStringLiteral("(none)"));
    EXPECT_GE(redraws, 2);  // busy, then the list
    ASSERT_EQ(urlsOf(controller->serverList), (QStringList{alphaUrl, betaUrl}));
    for (const auto& server : controller->serverList) {
        EXPECT_TRUE(server->fromServerList);
    }
    EXPECT_EQ(ApiServerController::itemTitle(*controller->serverList[0]),
              QStringLiteral("127.0.0.1 · alpha"));
    EXPECT_EQ(ApiServerController::itemTitle(*controller->serverList[1]),
              QStringLiteral("127.0.0.1 · beta"));
    // Without a short code the address path tells servers of one host apart.
    for (const auto& [url, title] :
         {std::pair{"https://vote.example/verein/", "vote.example · verein"},
          std::pair{"https://vote.example", "vote.example"}}) {
        // The slashes around the path are dropped, so /verein/ becomes verein; with no path the
        // title is the host alone, without the separating dot.
        ApiServer bare{QString::fromLatin1(url)};
        bare.fromServerList = true;
        EXPECT_EQ(ApiServerController::itemTitle(bare), QString::fromUtf8(title));
    }

    // The profile holds alpha (two accounts, an outdated short code) and a
    // server the list does not offer: both first, alpha not twice.
    const auto ownAlpha = serverAt(alphaUrl, QStringLiteral("old"), 2);
    const auto ownGamma = serverAt(QStringLiteral("https://gamma.example"), QStringLiteral("g"), 1);
    // Gamma stands before alpha although only alpha is offered, which shows that the profile's own
    // order is kept.
    wallet->servers = {ownGamma, ownAlpha};
    QCoro::waitFor(controller->initController());
    ASSERT_EQ(urlsOf(controller->serverList), (QStringList{ownGamma->url, alphaUrl, betaUrl}));
    // Compares pointers: the entry must be the profile's own object, as the offered one with the
    // same address has no accounts to count.
    EXPECT_EQ(controller->serverList[1], ownAlpha);
    EXPECT_EQ(ApiServerController::itemTitle(*ownAlpha),
              QStringLiteral("127.0.0.1 · alpha\nAccounts: 2"));
    // The offered short code replaces the outdated one in the profile's object itself, while
    // gamma, which is not offered, keeps its own.
    EXPECT_EQ(ownAlpha->shortCode, QStringLiteral("alpha"));
    EXPECT_EQ(ownGamma->shortCode, QStringLiteral("g"));

    // No server list service: the profile's servers alone, and no error.
    QTemporaryDir dir;
    QFile unreachable(dir.filePath(QStringLiteral("server_list.txt")));
    ASSERT_TRUE(unreachable.open(QIODevice::WriteOnly));
    // Nothing is expected to listen on port 1 of this machine, so the request for the list fails.
    unreachable.write(R"({"URL": "https://127.0.0.1:1/server-list"})");
    // Closing writes the buffered text out before the controller reads the file by its path.
    unreachable.close();
    ScopedEnv noList("TRELVO_SERVER_LIST", unreachable.fileName().toUtf8());
    QCoro::waitFor(controller->initController());
    EXPECT_EQ(urlsOf(controller->serverList), (QStringList{ownGamma->url, alphaUrl}));
    EXPECT_EQ(errorText(), QStringLiteral("(none)"));
    EXPECT_FALSE(controller->serverResponse.busy);
}

TEST(ServerListMerge, ShortCodesComeFromTheListButAnEmptyOneErasesNothing) {
    Wallet wallet;
    const auto kept = serverAt(QStringLiteral("https://a.example"), QStringLiteral("keep"));
    const auto filled = serverAt(QStringLiteral("https://b.example"));
    wallet.servers = {kept, filled};
    // The offer has the order a, c, b. The merge must still yield a, b, c: first the profile's two
    // servers in their order, then c as the only one the profile lacks.
    const ServerList offered = {
        offeredAt(QStringLiteral("https://a.example"), QString()),
        offeredAt(QStringLiteral("https://c.example"), QStringLiteral("c")),
        offeredAt(QStringLiteral("https://b.example"), QStringLiteral("b"))};

    const ServerList merged = ApiServerController::mergeServerList(&wallet, offered);
    EXPECT_EQ(urlsOf(merged),
              (QStringList{QStringLiteral("https://a.example"), QStringLiteral("https://b.example"),
                           QStringLiteral("https://c.example")}));
    EXPECT_EQ(kept->shortCode, QStringLiteral("keep"));
    EXPECT_EQ(filled->shortCode, QStringLiteral("b"));
    // Without a wallet there is nothing to merge with, and the offer comes back in its own order.
    EXPECT_EQ(urlsOf(ApiServerController::mergeServerList(nullptr, offered)), urlsOf(offered));
}

TEST_P(ServerSelection, AServerWithoutVerificationServiceLeadsStraightHome) {
    const auto beta = listed(QStringLiteral("beta"));
    ASSERT_FALSE(beta->registrationRequired());
    LogCapture log;
    // A QCoro task starts running when it is called and returns at its first suspension, so the
    // busy state can be seen here before the wait lets the request finish.
    QCoro::Task<> selecting = controller->onServerSelected(beta);
    EXPECT_TRUE(controller->serverResponse.busy);  // the cover is up while the server answers
    QCoro::waitFor(std::move(selecting));

    EXPECT_FALSE(controller->serverResponse.busy);
    EXPECT_EQ(errorText(), QStringLiteral("(none)"));
    EXPECT_EQ(index->apiServer(), beta);
    EXPECT_TRUE(beta->publicKeyEd && beta->publicKeyX);
    // One pop and no push means that the selection screen just closes, back to the home that is
    // already there; a replacement would have built a new one.
    EXPECT_EQ(ui.pops.size(), 1u);
    EXPECT_TRUE(ui.pushed.empty());
    EXPECT_EQ(ui.homeReplacements, 0);
    EXPECT_TRUE(log.contains(QStringLiteral("onServerSelected()")));
    EXPECT_TRUE(log.contains(QStringLiteral("event apiServer setter: ") + beta->url));
}

TEST_P(ServerSelection, AServerWithVerificationServiceAsksForRegistrationUnlessKeysAreValid) {
    const auto alpha = listed(QStringLiteral("alpha"));
    // Registration is skipped only when a participant id is set and the keys are known to be
    // valid. An unset validity counts like false, which is why the flag has three states here.
    const struct {
        const char* name;
        std::optional<QString> participantId;
        std::optional<bool> keysValid;
        bool registration;
    } cases[] = {
        {"no participant id", std::nullopt, std::nullopt, true},
        {"keys not valid there", QStringLiteral("anna-2026"), false, true},
        {"keys not checked", QStringLiteral("anna-2026"), std::nullopt, true},
        {"registered, keys valid", QStringLiteral("anna-2026"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one screen, one home controller and the same alpha object. Clearing the
        // records and the home server makes each case prove its own effect, and not that of the
        // case before.
        ui.clearRecords();
        index->setApiServer(nullptr);
        wallet->walletAccount->userId = c.participantId;
        wallet->walletAccount->pubKeysOnServerValid = c.keysValid;

        QCoro::waitFor(controller->onServerSelected(alpha));
        EXPECT_EQ(errorText(), QStringLiteral("(none)"));
        ASSERT_TRUE(alpha->registrationRequired());
        EXPECT_EQ(index->apiServer(), alpha);
        if (c.registration) {
            // The registration screen for alpha; whenever it closes, a new home.
            const auto opened = ui.pushedOf<ServerUserManagerPageRequest>();
            // Must stay ahead of the use of front(), because it ends the test if no page was
            // pushed.
            ASSERT_EQ(ui.pushedNames(), QStringList{QStringLiteral("ServerUserManagerPage")});
            EXPECT_EQ(opened.front()->server, alpha);
            EXPECT_EQ(ui.homeReplacements, 1);
            EXPECT_TRUE(ui.pops.empty());
        } else {
            EXPECT_TRUE(ui.pushed.empty());
            EXPECT_EQ(ui.pops.size(), 1u);
            EXPECT_EQ(ui.homeReplacements, 0);
        }
    }
}

TEST_P(ServerSelection, AFailedDetailsRequestKeepsTheUserAndTheHomeServer) {
    const auto beta = listed(QStringLiteral("beta"));
    // A home server other than the selected one shows that a failure leaves the old choice in
    // place, where an empty one could not be told from a reset.
    const auto before = std::make_shared<ApiServer>(QStringLiteral("https://before.example"));
    const struct {
        const char* name;
        QString fault;
        std::shared_ptr<ApiServer> server;
        QString error;
    } cases[] = {
        {"server error", QStringLiteral("http-500"), beta,
         QStringLiteral("[ERROR]: statusCode is: 500!")},
        {"failure notice", QStringLiteral("failure-notice"), beta,
         QStringLiteral("[ERROR]: ServerResponse: Failure-Description: Der Demo-Server hat "
                        "absichtlich versagt (fault injection)")},
        {"no voting server there", QString(),
         std::make_shared<ApiServer>(demo.serverUrl(QStringLiteral("gamma"))),
         QStringLiteral("[ERROR]: statusCode is: 404!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clearRecords();
        index->setApiServer(before);
        if (!c.fault.isEmpty()) {
            // The fault is limited to beta's path. The last case injects nothing: no voting server
            // answers under gamma, so the 404 comes from the address itself.
            ASSERT_TRUE(demo.injectFault({.kind = c.fault, .path = QStringLiteral("/beta")}));
        }
        QCoro::waitFor(controller->onServerSelected(c.server));
        // An HTTP failure is reported by its status code, whereas a failure notice is a regular
        // answer whose description is passed on to the user word for word.
        EXPECT_EQ(errorText(), c.error);
        EXPECT_FALSE(controller->serverResponse.busy);
        EXPECT_EQ(index->apiServer(), before);
        EXPECT_TRUE(ui.pushed.empty());
        EXPECT_TRUE(ui.pops.empty());
        EXPECT_EQ(ui.homeReplacements, 0);
    }
}

// A server whose details answer passes as a message but lacks its data.
INSTANTIATE_TEST_SUITE_P(AnswerProfiles, ServerSelection,
                         ::testing::ValuesIn(DemoServer::kAnswerProfiles),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // The text becomes part of the test's name, so gtest requires each
                             // profile name to be unique and to consist of letters, digits and
                             // underscores.
                             return info.param.toStdString();
                         });

// Runs once and not per answer profile, since the fake server gives whatever answer the test
// installs.
class ServerSelectionOfAWrongServer : public ::testing::Test, public SelectionSetting {
protected:
    FakeVotingServer fake;
};

TEST_F(ServerSelectionOfAWrongServer, IsNotTakenAsTheHomeServer) {
    // The answer has the right message type and a key but no other details. It therefore gets past
    // the check of the type, and the selection has to fail on the content. The handler must be in
    // place before the server is selected.
    fake.handlers["server-details-request"] = [this](const Value&) -> std::optional<Value> {
        Value answer = Value::object();
        answer["Message-Type"] = "server-details";
        answer["Public-Key"] = toValue(fake.keyText());
        return answer;
    };
    const auto wrong = std::make_shared<ApiServer>(fake.https.url(QStringLiteral("/")));
    QCoro::waitFor(controller->onServerSelected(wrong));
    EXPECT_EQ(errorText(), QStringLiteral("[ERROR]: Wrong Server, can not talk with him"));
    // No home server was set before, so it must still be empty: the wrong server may not be stored
    // even for a moment that outlasts the error.
    EXPECT_FALSE(index->apiServer());
    EXPECT_TRUE(ui.pops.empty());
    EXPECT_TRUE(ui.pushed.empty());
}

}  // namespace
