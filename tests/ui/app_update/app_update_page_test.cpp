// The "App Info" screen in the window, against the demo server's update
// index: what it shows, asking again, the download link, and an update
// server that cannot be reached.

#include "ui/app_update/app_update_page.h"

#include "controllers/page_requests.h"
#include "support/demo_server.h"
#include "support/fake_interaction.h"
#include "support/gui/screenshot.h"
#include "support/scoped_env.h"
#include "ui/shell/navigator.h"
#include "ui/shell/page_factory.h"
#include "ui/widgets/button_sub.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens the update page inside a real navigator and compares what its rows show with what the demo
// server publishes. Setup shows a stub page first, pushes the update page by its request and holds
// the resulting task until teardown replaces the root. The server address, the data directory and
// the application's name and version are set before the page is built, since its rows depend on
// them. Values are read as plain text from rich-text labels, and the available revision is waited
// for because the answer comes through the event loop. The link markup is tested separately,
// without window or server.
class HomeStub : public Page {
public:
    HomeStub() {
        auto* layout = new QVBoxLayout(this);
        auto* bar = new MyAppBar(QStringLiteral("Home"));
        setAppBar(bar);
        layout->addWidget(bar);
        layout->addStretch(1);
    }
};

// Label texts can hold HTML. Parsing it leaves what a user reads, so a link labelled h/x compares
// as h/x, without its target or tags.
QString shown(const QLabel* label) {
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

class AppInfoPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Theme::apply(*qobject_cast<QApplication*>(qApp)); }

    void SetUp() override {
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        // Name and version belong to the whole process, so they are kept here and put back in
        // TearDown; otherwise later tests in the same program would see the values set below.
        nameBefore_ = QCoreApplication::applicationName();
        versionBefore_ = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationName(QStringLiteral("TrelvoClient"));
        QCoreApplication::setApplicationVersion(QStringLiteral("0.0.9"));

        Interaction::setCurrent(&nav);
        nav.resize(1000, 760);
        nav.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
        nav.setRoot(new HomeStub);
        opened = std::make_unique<QCoro::Task<std::any>>(
            nav.push(std::make_shared<AppUpdatePageRequest>()));
        ASSERT_TRUE(page());
    }

    void TearDown() override {
        // A new root takes the update page off the stack, which has to complete the task returned
        // by the push. The wait lets that happen while the navigator still exists.
        nav.setRoot(new HomeStub);
        EXPECT_TRUE(QTest::qWaitFor([this] { return opened->isReady(); }));
        QCoreApplication::setApplicationName(nameBefore_);
        QCoreApplication::setApplicationVersion(versionBefore_);
    }

    // Null as soon as another page is on top. The helpers below use the result unchecked, which is
    // why SetUp asserts it once.
    [[nodiscard]] AppUpdatePage* page() const { return qobject_cast<AppUpdatePage*>(nav.top()); }
    [[nodiscard]] QString value(const char* row) const {
        return shown(page()->valueLabel(QString::fromUtf8(row)));
    }
    [[nodiscard]] bool waitForAvailable(const QString& revision) const {
        return QTest::qWaitFor([&] { return value("Available App Rev") == revision; });
    }
    void pressCheck() const {
        QTest::mouseClick(page()->findChild<ButtonSub*>(QStringLiteral("checkForUpdates")),
                          Qt::LeftButton);
    }

    // The order of the members matters: the server and the data directory must exist before the
    // variables that take their addresses and path from them. Destruction runs backwards, so the
    // task goes before the navigator and both go before the server.
    DemoServer demo;
    ScopedEnv caFile{"TRELVO_CA_FILE", demo.caFile().toUtf8()};
    ScopedEnv updateUrl{"TRELVO_UPDATE_URL", demo.updateUrl().toUtf8()};
    QTemporaryDir dataDir;
    ScopedEnv dataDirEnv{"TRELVO_DATA_DIR", dataDir.path().toUtf8()};
    Navigator nav;
    std::unique_ptr<QCoro::Task<std::any>> opened;

private:
    QString nameBefore_;
    QString versionBefore_;
};

TEST_F(AppInfoPage, ShowsBothRevisionsAndAsksAgainOnRequest) {
    ASSERT_TRUE(waitForAvailable(QStringLiteral("0.1.0r")));
    EXPECT_EQ(value("Package name"), QStringLiteral("TrelvoClient"));
    EXPECT_EQ(value("Installed App Rev"), QStringLiteral("0.0.9"));
    EXPECT_EQ(value("App Directory"), dataDir.path());
    const QString download =
        demo.baseUrl() + QStringLiteral("/downloads/linux/trelvo-client-0.1.0.tar.gz");
    // A link, shown without its scheme.
    EXPECT_EQ(value("Available App URL"), download.mid(QStringLiteral("https://").size()));
    EXPECT_TRUE(page()
                    ->valueLabel(QStringLiteral("Available App URL"))
                    ->text()
                    .contains(QStringLiteral("href=\"") + download + u'"'));
    EXPECT_TRUE(page()->appBar()->backButton()->isVisible());
    saveScreenshot(&nav, QStringLiteral("app_update"));

    // Opening the link goes to the platform (here a scripted one).
    {
        FakeInteraction platform;
        QLabel* link = page()->valueLabel(QStringLiteral("Available App URL"));
        // Without a position the click would hit the label's centre, which can lie beyond a short
        // link; 8 pixels from the left edge at half height aims at the text.
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(8, link->height() / 2));
        EXPECT_EQ(platform.openedUrls, QStringList{download});
    }

    // Publishing alone does not have to change the page; the new revision is expected after the
    // button asks again. Folder and file name are joined to the server's base address, giving
    // /pub/c.tgz.
    ASSERT_TRUE(demo.publishUpdate(QStringLiteral("0.2.0r"), QStringLiteral("c.tgz"),
                                   QStringLiteral("/pub/")));
    pressCheck();
    ASSERT_TRUE(waitForAvailable(QStringLiteral("0.2.0r")));
    EXPECT_EQ(value("Available App URL"),
              demo.baseUrl().mid(QStringLiteral("https://").size()) + QStringLiteral("/pub/c.tgz"));
}

TEST_F(AppInfoPage, AnUnreachableUpdateServerLeavesTheRevisionUnknown) {
    ASSERT_TRUE(waitForAvailable(QStringLiteral("0.1.0r")));
    // Set only after the first answer has arrived, so the check starts from a known 0.1.0r and has
    // to replace it. It also shows that the address is looked up again for each request.
    ScopedEnv nowhere("TRELVO_UPDATE_URL", "https://127.0.0.1:1/");
    pressCheck();
    ASSERT_TRUE(waitForAvailable(QStringLiteral("Unknown")));
    EXPECT_EQ(value("Available App URL"), QStringLiteral("Unknown"));
    EXPECT_EQ(value("Installed App Rev"), QStringLiteral("0.0.9"));
}

TEST(AppInfoText, MarksAddressesAsLinksWithoutTheirScheme) {
    const struct {
        const char* value;
        const char* html;
    } cases[] = {
        {"", "Not set"},
        {"Unknown", "Unknown"},
        {"a < b", "a &lt; b"},
        {"https://x.example/a?b=1&c=2.",
         "<a href=\"https://x.example/a?b=1&amp;c=2\">x.example/a?b=1&amp;c=2</a>."},
        {"Mail an info@x.example oder www.x.example",
         "Mail an <a href=\"mailto:info@x.example\">info@x.example</a> oder "
         "<a href=\"https://www.x.example\">www.x.example</a>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppUpdatePage::linkedText(QString::fromUtf8(c.value)), QString::fromUtf8(c.html))
            << c.value;
    }
}

}  // namespace
