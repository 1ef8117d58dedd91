// The real trelvo-browser process under Xvfb against the demo server: the
// client opens the window on the service's log-in page (handed over on the
// browser's input, not its command line), the user logs in
// there, the client's poll sees the credential, closes the window (the
// process ends) and submits the keys; the stored profile then holds the
// participant id. A browser that ends by itself is a closed window. The
// window fits a small screen and shows the program's icon. And the client
// itself never links the web engine.

#include "controllers/server_user_manager/key_manager_page_controller.h"

#include "support/demo_server.h"
#include "support/fake_interaction.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"
#include "support/test_paths.h"
#include "support/verification_profile.h"
#include "support/xvfb_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <utility>

namespace {

bool waitUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

bool processRuns(qint64 pid) {
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// The scripted screen, with the real browser window.
class RealBrowserInteraction : public FakeInteraction {
public:
    std::unique_ptr<BrowserWindow> newBrowserWindow() override {
        return std::make_unique<BrowserWindowProcess>();
    }
};

class RealBrowser : public ::testing::Test, protected VerificationProfile {
protected:
    void SetUp() override {
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start (scripts/install-deps)";
        ASSERT_TRUE(QFileInfo(BrowserWindowProcess::program()).isExecutable())
            << BrowserWindowProcess::program().toStdString();
        ASSERT_TRUE(home.controller->onWalletDecrypted(wallet));
        server = std::make_shared<ApiServer>(demo.serverUrl(QStringLiteral("alpha")));
        ASSERT_TRUE(
            QCoro::waitFor(server->requestServerDetails(nullptr)).isOk(QStringLiteral("test")));
        controller.apiServer = server;
        controller.startRegistration();
        ASSERT_TRUE(waitUntil([this] { return controller.waitingForOpenWindowClick(); }));
        loginUrl = controller.urlToOpen;
        session = QUrlQuery(QUrl(loginUrl)).queryItemValue(QStringLiteral("session"));
        controller.onOpenBrowserWindow();
        ASSERT_NE(controller.desktopWebView(), nullptr);
        pid = static_cast<BrowserWindowProcess*>(controller.desktopWebView())->processId();
        ASSERT_TRUE(processRuns(pid));
        // The window loads the log-in page from the service.
        ASSERT_TRUE(waitUntil([this] {
            return demo.log().contains(QStringLiteral("GET /alpha/verify/login?session=") +
                                       session.left(4));
        })) << demo.log().right(3000).toStdString();
    }

    XvfbDisplay x;
    ScopedEnv display{"DISPLAY", x.display().toUtf8()};
    ScopedEnv platform{"QT_QPA_PLATFORM", "xcb"};
    RealBrowserInteraction ui;
    std::shared_ptr<ApiServer> server;
    KeyManagerPageController controller{ControllerRegistry::instance().context()};
    QString loginUrl;
    QString session;
    qint64 pid = 0;
};

TEST_F(RealBrowser, LogInInTheWindowRegistersTheProfileAndTheWindowCloses) {
    // The window loaded the page with the session, though its command line,
    // which every account on the machine can read, does not carry it.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    const QByteArray arguments = commandLine.readAll().replace('\0', ' ');
    EXPECT_TRUE(arguments.contains("trelvo-browser")) << arguments.toStdString();
    EXPECT_FALSE(arguments.contains(session.toUtf8())) << arguments.toStdString();
    EXPECT_FALSE(arguments.contains("/verify/login")) << arguments.toStdString();

    ASSERT_TRUE(demo.logInOnLoginPage(loginUrl, QStringLiteral("anna")));

    ASSERT_TRUE(waitUntil([this] { return controller.regStatus == RegStatus::finish; }));
    EXPECT_TRUE(waitUntil([this] { return !processRuns(pid); }, 10000));
    EXPECT_EQ(controller.desktopWebView(), nullptr);
    const auto stored = storedWallet();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->walletAccount->userId, QStringLiteral("anna-2026"));
}

TEST_F(RealBrowser, AWindowThatEndsByItselfCancelsTheVerification) {
    // As when the user closes it, or the web engine crashes.
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    ASSERT_TRUE(waitUntil([this] { return controller.regStatus == RegStatus::canceled; }));
    EXPECT_FALSE(controller.webTabIsOpen);
    EXPECT_FALSE(wallet->walletAccount->userId);
}

// The id and geometry ("900x760+0+0") of the browser's main window as the X
// server has it; empty while it is not mapped.
std::pair<QString, QString> browserWindow(const QString& display) {
    QProcess tree;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tree.setProcessEnvironment(environment);
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    tree.waitForFinished(5000);
    for (const QString& line : QString::fromLocal8Bit(tree.readAllStandardOutput()).split(u'\n')) {
        if (!line.contains(QStringLiteral("(\"trelvo-browser\" \"trelvo-browser\")"))) {
            continue;
        }
        const QStringList parts = line.simplified().split(u' ');
        for (const QString& part : parts) {
            if (part.contains(u'x') && part.contains(u'+') && !part.startsWith(u'+')) {
                return {parts.value(0), part};
            }
        }
    }
    return {};
}

// A screen of 1024 pixels' height at a scale of 1.5, where the window used to
// be taller than the screen; and the window shows the program's icon.
TEST(BrowserProgram, TheWindowFitsTheScreenAndCarriesTheIcon) {
    XvfbDisplay x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start (scripts/install-deps)";
    QProcess browser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    browser.setProcessEnvironment(environment);
    browser.start(BrowserWindowProcess::program(), {QStringLiteral("about:blank")});
    ASSERT_TRUE(browser.waitForStarted(10000));
    std::pair<QString, QString> shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = browserWindow(x.display());
        return !shown.first.isEmpty();
    }));
    const QStringList size = shown.second.section(u'+', 0, 0).split(u'x');
    ASSERT_EQ(size.size(), 2) << shown.second.toStdString();
    EXPECT_LE(size[0].toInt(), 1280) << shown.second.toStdString();
    EXPECT_LE(size[1].toInt(), 1024) << shown.second.toStdString();

    // The icon may be set a moment after the window appears.
    QString iconProperty;
    EXPECT_TRUE(waitUntil([&] {
        QProcess icon;
        icon.setProcessEnvironment(environment);
        icon.start(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), shown.first, QStringLiteral("_NET_WM_ICON")});
        icon.waitForFinished(5000);
        iconProperty = QString::fromLocal8Bit(icon.readAllStandardOutput());
        return iconProperty.startsWith(QStringLiteral("_NET_WM_ICON(CARDINAL) = "));
    })) << iconProperty.left(200).toStdString();

    browser.terminate();
    EXPECT_TRUE(browser.waitForFinished(10000));
}

TEST(ClientProgram, DoesNotLinkTheWebEngine) {
    const auto libraries = [](const QString& program) {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {program});
        EXPECT_TRUE(ldd.waitForFinished(20000));
        EXPECT_EQ(ldd.exitCode(), 0);
        return QString::fromLocal8Bit(ldd.readAllStandardOutput());
    };
    const QString client = libraries(TestPaths::clientProgram());
    EXPECT_TRUE(client.contains(QStringLiteral("libQt6Widgets")));
    EXPECT_FALSE(client.contains(QStringLiteral("WebEngine"))) << client.toStdString();
    // The browser is where it is linked.
    EXPECT_TRUE(
        libraries(BrowserWindowProcess::program()).contains(QStringLiteral("libQt6WebEngineCore")));
}

}  // namespace
