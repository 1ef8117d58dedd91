// The server selection screen in the window, against the demo server: the
// list of the profile's and the offered servers, the busy cover while a
// server is asked, the error bar, and where the window goes afterwards.

#include "ui/api_server/api_server_page.h"

#include "controllers/home/index_controller.h"
#include "controllers/page_requests.h"
#include "support/demo_server.h"
#include "support/gui/screenshot.h"
#include "support/gui/stub_page.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"
#include "ui/shell/navigator.h"
#include "ui/shell/page_factory.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/loader_box.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Exact match against the whole text, searched through all descendants. A label that exists but is
// hidden, or sits in a hidden parent, does not count, so the window has to be shown first.
bool hasLabel(QWidget* root, const QString& text) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisible()) {
            return true;
        }
    }
    return false;
}

// Each test begins two pages deep: a stub home at the bottom and the real server page on top, with
// the controller's coroutine still pending behind it.
class ServerPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Theme::apply(*qobject_cast<QApplication*>(qApp));
        PageFactory& pages = PageFactory::instance();
        pages.add<IndexPageRequest>(
            [](const auto&) -> Page* { return new StubPage(QStringLiteral("Home")); });
        pages.add<ServerUserManagerPageRequest>(
            [](const auto&) -> Page* { return new StubPage(QStringLiteral("Registrierung")); });
    }

    void SetUp() override {
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        ASSERT_TRUE(home.controller->onWalletDecrypted(wallet));
        // The profile already holds an account on alpha.
        ownAlpha = std::make_shared<ApiServer>(demo.serverUrl(QStringLiteral("alpha")));
        // This single account is what the first tile later shows as "Accounts: 1".
        ownAlpha->accounts->push_back(std::make_shared<Account>(Mode::event));
        wallet->servers.push_back(ownAlpha);
        // The registry takes ownership; index is a plain pointer into it.
        index = ControllerRegistry::instance().put(
            std::make_unique<IndexController>(ControllerRegistry::instance().context()));

        // Has to precede goToServerPage(), which is not handed a window and yet has to open its
        // page on nav.
        Interaction::setCurrent(&nav);
        nav.resize(1000, 760);
        nav.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
        nav.setRoot(PageFactory::instance().build(std::make_shared<IndexPageRequest>()));
        firstHome = nav.top();
        // Kept in a member instead of being awaited here: the coroutine goes on while the test
        // clicks, and waiting for its end would block before the first click.
        going = std::make_unique<QCoro::Task<>>(index->goToServerPage());
        // New items come up with the next round of the event loop.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return page() && page()->tiles().size() == 2 && tile(1)->isVisible(); }));
    }

    void TearDown() override {
        // The home controller's follow-up of the screen has to end first.
        if (going) {
            // The pending coroutine still works with the window and the controller, so it must
            // finish before the fixture's members go. The pointer is null if SetUp() failed
            // earlier, as GoogleTest runs TearDown() even then.
            EXPECT_TRUE(QTest::qWaitFor([this] { return going->isReady(); }, 20000));
        }
    }

    // Null as soon as another kind of page is on top, so tests that navigate away check nav.top()
    // instead.
    [[nodiscard]] ApiServerPage* page() const { return qobject_cast<ApiServerPage*>(nav.top()); }
    // An index outside the list gives null, not an out-of-range access.
    [[nodiscard]] ServerListTile* tile(int i) const { return page()->tiles().value(i); }

    // Declared first because the two environment variables below take their paths from it, and
    // they in turn are set before the profile and the window exist.
    DemoServer demo;
    ScopedEnv caFile{"TRELVO_CA_FILE", demo.caFile().toUtf8()};
    ScopedEnv serverList{"TRELVO_SERVER_LIST", demo.serverListFile().toUtf8()};
    ProfileHome home;
    std::shared_ptr<Wallet> wallet =
        newUnlockedWallet(QStringLiteral("Anna"), QStringLiteral("Geheim-2026!"));
    std::shared_ptr<ApiServer> ownAlpha;
    IndexController* index = nullptr;
    Navigator nav;
    // Turns null by itself when the first home page is deleted; the last test relies on that.
    QPointer<Page> firstHome;
    std::unique_ptr<QCoro::Task<>> going;
};

TEST_F(ServerPage, ListsTheServersAndABasicServerLeadsHomeAfterTheBusyCover) {
    EXPECT_TRUE(hasLabel(page(), QStringLiteral("Mit Server verbinden")));
    EXPECT_TRUE(
        hasLabel(page(), QStringLiteral("Wähle den Server aus, mit dem Du arbeiten möchtest")));
    EXPECT_TRUE(page()->appBar()->backButton()->isVisible());
    EXPECT_FALSE(page()->loaderBox()->isBusy());
    // The profile's alpha with its accounts, then beta from the list; the
    // offered alpha is not listed again.
    EXPECT_EQ(tile(0)->titleLabel()->text(), QStringLiteral("127.0.0.1 · alpha\nAccounts: 1"));
    EXPECT_EQ(tile(0)->subtitleLabel()->text(), QString());
    EXPECT_EQ(tile(1)->titleLabel()->text(), QStringLiteral("127.0.0.1 · beta"));
    EXPECT_FALSE(tile(1)->subtitleLabel()->text().isEmpty());
    EXPECT_TRUE(tile(1)->subtitleLabel()->isVisible());
    EXPECT_EQ(ownAlpha->shortCode, QStringLiteral("alpha"));
    saveScreenshot(&nav, QStringLiteral("server_list"));

    // Holds back beta's answer for 1.5 seconds. Without it the busy cover could be gone before the
    // screenshot and the second click.
    ASSERT_TRUE(demo.injectFault({.kind = QStringLiteral("delay"),
                                  .path = QStringLiteral("/beta"),
                                  .messageType = QStringLiteral("server-details-request"),
                                  .delayMs = 1500}));
    QTest::mouseClick(tile(1), Qt::LeftButton);
    EXPECT_TRUE(page()->loaderBox()->isBusy());
    saveScreenshot(&nav, QStringLiteral("server_busy"));
    // The cover takes the taps meant for the list.
    QTest::mouseClick(tile(0), Qt::LeftButton);

    // Depth 1 means the server page has closed and only home is left. The limit of 10 seconds
    // leaves ample room for the injected delay.
    ASSERT_TRUE(QTest::qWaitFor([this] { return nav.depth() == 1; }, 10000));
    EXPECT_EQ(nav.top()->objectName(), QStringLiteral("IndexPage"));
    ASSERT_TRUE(index->apiServer());
    // Also proves that the cover swallowed the click on the first tile: had it gone through, alpha
    // could have been chosen.
    EXPECT_EQ(index->apiServer()->url, demo.serverUrl(QStringLiteral("beta")));
}

TEST_F(ServerPage, AFailedServerShowsTheErrorBarAndTheUserStays) {
    ASSERT_TRUE(
        demo.injectFault({.kind = QStringLiteral("http-500"), .path = QStringLiteral("/beta")}));
    QTest::mouseClick(tile(1), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return page()->errorBar()->isVisible(); }));
    EXPECT_EQ(page()->errorBar()->message(), QStringLiteral("[ERROR]: statusCode is: 500!"));
    EXPECT_FALSE(page()->loaderBox()->isBusy());
    // Still home plus server page, so the failure did not navigate.
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_FALSE(index->apiServer());
    saveScreenshot(&nav, QStringLiteral("server_error"));

    // Back is always allowed; the home screen has no server then.
    QTest::mouseClick(page()->appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return nav.depth() == 1; }));
    EXPECT_FALSE(index->apiServer());
}

TEST_F(ServerPage, RegistrationOnAServerWithVerificationEndsInANewHome) {
    QTest::mouseClick(tile(0), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return nav.top()->objectName() == QStringLiteral("ServerUserManagerPage"); }));
    // Home, server page and registration: the server page stays beneath while the user registers.
    EXPECT_EQ(nav.depth(), 3);
    // Compares shared pointers, so it has to be the profile's own server object, not an equal
    // copy.
    EXPECT_EQ(index->apiServer(), ownAlpha);

    // Leaving the registration by its back button: only a new home remains.
    QTest::mouseClick(nav.top()->appBar()->backButton(), Qt::LeftButton);
    // Depth 1 alone would also hold after popping back to the old home. The emptied firstHome
    // shows that the old page was destroyed and replaced.
    ASSERT_TRUE(QTest::qWaitFor([this] { return nav.depth() == 1 && firstHome.isNull(); }));
    EXPECT_EQ(nav.top()->objectName(), QStringLiteral("IndexPage"));
    EXPECT_EQ(index->apiServer(), ownAlpha);
}

}  // namespace
