#pragma once
// The setting of the registration and verification screens' tests: the
// demo server, a new unlocked profile made current, and a shown window whose
// browser windows are fakes (the real trelvo-browser has a test of its own).
// The home screen is a stand-in; it has tests of its own.

#include "controllers/page_requests.h"
#include "support/demo_server.h"
#include "support/fake_browser_window.h"
#include "support/gui/screenshot.h"
#include "support/gui/stub_page.h"
#include "support/print_qstring.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"
#include "support/verification_profile.h"
#include "ui/shell/navigator.h"
#include "ui/shell/page.h"
#include "ui/shell/page_factory.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// The window, with fake browser windows.
class FakeBrowserNavigator : public Navigator {
public:
    std::unique_ptr<BrowserWindow> newBrowserWindow() override {
        auto window = std::make_unique<FakeBrowserWindow>();
        window->onCloseRequest = [this] { ++closeRequests; };
        windows.emplace_back(window.get());
        return window;
    }
    std::vector<QPointer<FakeBrowserWindow>> windows;
    int closeRequests = 0;
};

class VerificationScreensTest : public ::testing::Test, protected VerificationProfile {
protected:
    static void SetUpTestSuite() {
        Theme::apply(*qobject_cast<QApplication*>(qApp));
        PageFactory::instance().add<IndexPageRequest>(
            [](const auto&) -> Page* { return new StubPage(QStringLiteral("Home")); });
    }

    void SetUp() override {
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        ASSERT_TRUE(home.controller->onWalletDecrypted(wallet));
        Interaction::setCurrent(&nav);
        nav.resize(1000, 760);
        nav.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
        nav.setRoot(PageFactory::instance().build(std::make_shared<IndexPageRequest>()));
        firstHome = nav.top();
    }

    void TearDown() override { Interaction::setCurrent(nullptr); }

    static bool waitFor(const std::function<bool()>& done, int ms = 20000) {
        return QTest::qWaitFor(done, ms);
    }

    // A server as the home screen hands it over: its details fetched.
    [[nodiscard]] std::shared_ptr<ApiServer> server(const QString& path) const {
        auto server = std::make_shared<ApiServer>(demo.serverUrl(path));
        EXPECT_TRUE(
            QCoro::waitFor(server->requestServerDetails(nullptr)).isOk(QStringLiteral("test")));
        return server;
    }

    // Opens the screen of `request` on top of the home screen.
    template <typename Request>
    void open(const std::shared_ptr<ApiServer>& server) {
        pushing =
            std::make_unique<QCoro::Task<std::any>>(nav.push(std::make_shared<Request>(server)));
    }

    // The visible button with this text on the top screen.
    [[nodiscard]] QPushButton* button(const QString& text) const {
        for (QPushButton* found : nav.top()->findChildren<QPushButton*>()) {
            if (found->text() == text && found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }

    // The user logs in on the log-in page shown in the window at `loginUrl`.
    void logInAt(const QString& loginUrl, const QString& user) const {
        ASSERT_TRUE(demo.logInOnLoginPage(loginUrl, user));
    }

    FakeBrowserNavigator nav;
    std::unique_ptr<QCoro::Task<std::any>> pushing;
    // The home screen the test began on; a new home screen replaces it.
    QPointer<Page> firstHome;
};
