// The whole window as a user meets it, started as the program starts: a
// first start against the demo servers, a new profile, locking and unlocking
// it, a participation code typed on the home screen that opens the votings, a
// link handed over by a second start of the program, and closing the window.
#include "controllers/home/index_controller.h"
#include "core/services/controller_registry.h"
#include "core/services/main_controller.h"
#include "core/services/uni_link_listener.h"
#include "support/demo_server.h"
#include "support/gui/screenshot.h"
#include "support/log_capture.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"
#include "support/test_paths.h"
#include "ui/home/index_page.h"
#include "ui/home/short_code_card.h"
#include "ui/shell/client_start.h"
#include "ui/shell/main_window.h"
#include "ui/shell/navigator.h"
#include "ui/shell/page.h"
#include "ui/widgets/button_main.h"
#include "ui/widgets/button_sub.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

class ClientWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Theme::apply(*qobject_cast<QApplication*>(qApp)); }

    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
        env.emplace_back("TRELVO_DATA_DIR", dataDir.path().toUtf8());
        env.emplace_back("TRELVO_SERVER_LIST", server.serverListFile().toUtf8());
        env.emplace_back("TRELVO_CA_FILE", server.caFile().toUtf8());
        env.emplace_back("TRELVO_UPDATE_URL", server.updateUrl().toUtf8());
        QCoro::waitFor(ClientStart::run(&window));
        main = MainController::to();
        ASSERT_TRUE(main && window);
        ASSERT_FALSE(main->storeOpenFailed);
        window->resize(1000, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override {
        window.reset();
        ControllerRegistry::instance().reset();
    }

    [[nodiscard]] Navigator* nav() const { return window->navigator(); }
    [[nodiscard]] QString topName() const {
        return nav()->top() != nullptr ? nav()->top()->objectName() : QString();
    }
    [[nodiscard]] IndexPage* home() const { return qobject_cast<IndexPage*>(nav()->top()); }

    // The shown control of that name on the top page.
    template <typename T = QWidget>
    T* shown(const QString& name) const {
        if (nav()->top() == nullptr) {
            return nullptr;
        }
        for (T* child : nav()->top()->findChildren<T*>(name)) {
            if (child->isVisibleTo(nav()->top())) {
                return child;
            }
        }
        return nullptr;
    }

    // Whether the top page shows a label with exactly this text.
    [[nodiscard]] bool labelShown(const QString& text) const {
        Page* top = nav()->top();
        if (top == nullptr) {
            return false;
        }
        for (QLabel* label : top->findChildren<QLabel*>()) {
            if (label->isVisibleTo(top) && label->text() == text) {
                return true;
            }
        }
        return false;
    }

    static void type(TextFieldWidget* field, const QString& text) {
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), text);
    }

    DemoServer server;
    QTemporaryDir dataDir;
    std::deque<ScopedEnv> env;
    MainController* main = nullptr;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ClientWindowTest, NewProfileLockUnlockRedeemAndClose) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Trelvo@Client"));
    QTRY_COMPARE(topName(), QStringLiteral("IndexPage"));
    QTRY_VERIFY(shown(QStringLiteral("createCard")) != nullptr);

    // A new profile.
    QTest::mouseClick(shown(QStringLiteral("createCard"))->findChild<QPushButton*>(),
                      Qt::LeftButton);
    QTRY_COMPARE(topName(), QStringLiteral("CreateWalletPage"));
    type(shown<TextFieldWidget>(QStringLiteral("nameField")), QStringLiteral("Anna Test"));
    type(shown<TextFieldWidget>(QStringLiteral("passwordField")), QStringLiteral("Geheim-2026"));
    type(shown<TextFieldWidget>(QStringLiteral("repeatField")), QStringLiteral("Geheim-2026"));
    auto* finish = shown<ButtonMain>(QStringLiteral("finishButton"));
    ASSERT_TRUE(finish);
    ASSERT_TRUE(finish->isEnabled());
    QTest::mouseClick(finish, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("understoodButton")) != nullptr, 10000);
    QTest::mouseClick(shown(QStringLiteral("understoodButton")), Qt::LeftButton);
    QTRY_COMPARE(topName(), QStringLiteral("IndexPage"));
    EXPECT_EQ(nav()->depth(), 1);
    ASSERT_TRUE(main->wallet);
    QTRY_VERIFY(home()->shortCodeCard()->isVisibleTo(home()));
    saveScreenshot(window.get(), QStringLiteral("window_new_profile"));

    // Locked through the menu, unlocked again with "Weiter".
    IndexPage* page = home();
    QTest::mouseClick(page->menuButton(), Qt::LeftButton);
    QTRY_VERIFY(page->menu()->isVisible());
    auto* lock = page->menu()->findChild<QAction*>(QStringLiteral("lockEntry"));
    ASSERT_TRUE(lock && lock->isEnabled());
    QTest::mouseClick(page->menu(), Qt::LeftButton, {},
                      page->menu()->actionGeometry(lock).center());
    QTRY_VERIFY(main->wallet == nullptr);
    QTRY_VERIFY(shown(QStringLiteral("weiterButton")) != nullptr);
    QTest::mouseClick(shown(QStringLiteral("weiterButton")), Qt::LeftButton);
    QTRY_COMPARE(topName(), QStringLiteral("DecryptWalletPage"));

    type(shown<TextFieldWidget>(QStringLiteral("passwordField")), QStringLiteral("falsch"));
    QTest::mouseClick(shown(QStringLiteral("submitButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(labelShown(QStringLiteral("Passwort falsch")), 10000);
    EXPECT_EQ(main->wallet, nullptr);
    type(shown<TextFieldWidget>(QStringLiteral("passwordField")), QStringLiteral("Geheim-2026"));
    QTest::mouseClick(shown(QStringLiteral("submitButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(main->wallet != nullptr, 10000);
    QTRY_COMPARE(topName(), QStringLiteral("IndexPage"));
    QTRY_VERIFY(home()->shortCodeCard()->isVisibleTo(home()));

    // A short code with the code of an event on a server without
    // registration signs in and opens the event's votings.
    ShortCodeCard* card = home()->shortCodeCard();
    QTest::keyClicks(card->field()->lineEdit(), QStringLiteral("8JGUV-HVZH4@haushalt.beta"));
    QTRY_VERIFY(card->submitButton()->isEnabled());
    QTest::mouseClick(card->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(topName() == QStringLiteral("VotingListPage"), 20000);
    saveScreenshot(window.get(), QStringLiteral("window_voting_list"));
    nav()->top()->appBar()->backButton()->click();
    QTRY_COMPARE(topName(), QStringLiteral("IndexPage"));
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("eventRow")) != nullptr, 20000);

    // A link opened on the desktop starts the program a second time; that
    // start hands the link over and ends, and this window takes the code
    // into its field. Nothing is redeemed before "weiter".
    QProcess launcher;
    launcher.start(TestPaths::clientProgram(),
                   {QStringLiteral("trelvo://open?c=JMTR-K4W4-5M95%40mv2025.alpha")});
    ASSERT_TRUE(launcher.waitForFinished(30000));
    EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAll().toStdString();
    QTRY_COMPARE(card->field()->text(), QStringLiteral("JMTR-K4W4-5M95@mv2025.alpha"));
    EXPECT_EQ(topName(), QStringLiteral("IndexPage"));
    QTRY_VERIFY(card->submitButton()->isEnabled());
    QTest::mouseClick(card->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(topName() == QStringLiteral("VotingListPage"), 20000);
    nav()->top()->appBar()->backButton()->click();
    QTRY_COMPARE(topName(), QStringLiteral("IndexPage"));
    QTRY_VERIFY_WITH_TIMEOUT(labelShown(QStringLiteral("Mitgliederversammlung 2025")), 20000);

    // Closing the window removes the data folder's lock file.
    const QString lockFile = dataDir.path() + QStringLiteral("/app.lock");
    EXPECT_TRUE(QFile::exists(lockFile));
    window->close();
    EXPECT_FALSE(QFile::exists(lockFile));
}

// A link that arrives while the home screen is shown puts the focus on the
// code field; one that arrives while a ballot is open leaves the ballot as
// it is and shows a note with the way home, where the code waits in the
// field with the focus, and Enter confirms it.
TEST_F(ClientWindowTest, LinkCodeWaitsOnTheHomeScreenAndANoteLeadsThere) {
    QTRY_COMPARE(topName(), QStringLiteral("IndexPage"));
    home()->controller()->_onWalletDecrypted(
        newUnlockedWallet(QStringLiteral("Anna"), QStringLiteral("Geheim-2026!")));
    IndexPage* page = home();
    ShortCodeCard* card = page->shortCodeCard();
    QTRY_VERIFY(card->isVisibleTo(page));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto handOver = [](const char* link) {
        const Status written = UniLinkListener::handOver(QString::fromLatin1(link));
        ASSERT_TRUE(written) << written.error().toStdString();
    };
    const auto enter = [] {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };

    // On the home screen: the field takes the focus, no note.
    page->menuButton()->setFocus();
    handOver("trelvo://open?c=8JGUV-HVZH4%40haushalt.beta");
    QTRY_COMPARE(card->field()->text(), QStringLiteral("8JGUV-HVZH4@haushalt.beta"));
    QTRY_COMPARE(QApplication::focusWidget(), card->field()->lineEdit());
    EXPECT_FALSE(nav()->messageBarVisible());
    enter();
    QTRY_VERIFY_WITH_TIMEOUT(topName() == QStringLiteral("VotingListPage"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("voting:radweg")) != nullptr &&
                                 shown(QStringLiteral("voting:radweg"))->isEnabled(),
                             20000);
    QTest::mouseClick(shown(QStringLiteral("voting:radweg")), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE(topName(), QStringLiteral("VotingPage"));

    // On the ballot: a note with the way home; the ballot stays.
    handOver("trelvo://open?c=JMTR-K4W4-5M95%40mv2025.alpha");
    QTRY_VERIFY(nav()->messageBarVisible());
    EXPECT_EQ(nav()->messageBarText(),
              QStringLiteral("Ein Teilnahmecode aus einem Link wartet auf der Startseite."));
    QPushButton* toHome = nav()->messageBarButton();
    ASSERT_TRUE(toHome->isVisible());
    EXPECT_EQ(toHome->text(), QStringLiteral("Zur Startseite"));
    EXPECT_EQ(topName(), QStringLiteral("VotingPage"));
    saveScreenshot(window.get(), QStringLiteral("window_link_note"));

    QTest::mouseClick(toHome, Qt::LeftButton);
    QTRY_COMPARE(topName(), QStringLiteral("IndexPage"));
    EXPECT_EQ(nav()->depth(), 1);
    EXPECT_FALSE(nav()->messageBarVisible());
    QTRY_COMPARE(card->field()->text(), QStringLiteral("JMTR-K4W4-5M95@mv2025.alpha"));
    QTRY_COMPARE(QApplication::focusWidget(), card->field()->lineEdit());
    enter();
    QTRY_VERIFY_WITH_TIMEOUT(topName() == QStringLiteral("VotingListPage"), 20000);
}

// The update check of the started program asks the demo server's update
// index: a newer revision there shows the "Neue Version" card, the same
// revision does not.
TEST(ClientWindowStart, UpdateCardShowsForANewerRevisionOnly) {
    Theme::apply(*qobject_cast<QApplication*>(qApp));
    DemoServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    const ScopedEnv ca("TRELVO_CA_FILE", server.caFile().toUtf8());
    const ScopedEnv update("TRELVO_UPDATE_URL", server.updateUrl().toUtf8());
    const QString versionBefore = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    const struct {
        const char* published;
        bool card;
    } cases[] = {{"1.4.3r", true}, {"1.4.2r", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.published);
        ASSERT_TRUE(server.publishUpdate(QString::fromLatin1(c.published)));
        QTemporaryDir dataDir;
        const ScopedEnv dataEnv("TRELVO_DATA_DIR", dataDir.path().toUtf8());
        LogCapture log;
        std::unique_ptr<MainWindow> window;
        QCoro::waitFor(ClientStart::run(&window));
        ASSERT_TRUE(window);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("CheckForUpdate: ")), 20000);
        QTest::qWait(50);
        const auto* card =
            window->navigator()->top()->findChild<QWidget*>(QStringLiteral("updateCard"));
        EXPECT_EQ(card != nullptr && card->isVisibleTo(window->navigator()->top()), c.card);
        if (c.card) {
            saveScreenshot(window.get(), QStringLiteral("window_update_card"));
        }
        window->close();
        window.reset();
        ControllerRegistry::instance().reset();
    }
    QCoreApplication::setApplicationVersion(versionBefore);
}

// A damaged profile store opens the error screen with the file's path and
// the cause, and closing the window leaves the file and the folder as found.
TEST(ClientWindowStart, DamagedProfileStoreShowsItsPathAndTouchesNothing) {
    Theme::apply(*qobject_cast<QApplication*>(qApp));
    QTemporaryDir dataDir;
    const QString storePath = dataDir.filePath(QStringLiteral("walletsbox.tvstore"));
    ASSERT_TRUE(QDir().mkpath(storePath));
    const ScopedEnv dataEnv("TRELVO_DATA_DIR", dataDir.path().toUtf8());
    auto* main = ControllerRegistry::instance().put(std::make_unique<MainController>(), true);
    QCoro::waitFor(main->initController());
    ASSERT_TRUE(main->storeOpenFailed);
    {
        MainWindow window(main->storeOpenFailed);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Page* top = window.navigator()->top();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->objectName(), QStringLiteral("IndexErrorPage"));
        auto* text = top->findChild<QLabel*>(QStringLiteral("instanceText"));
        auto* cause = top->findChild<QLabel*>(QStringLiteral("causeText"));
        ASSERT_TRUE(text && cause);
        EXPECT_TRUE(text->text().contains(QDir::toNativeSeparators(main->storeFailurePath)));
        EXPECT_TRUE(text->text().contains(QStringLiteral("nichts verändert oder gelöscht")));
        EXPECT_TRUE(cause->isVisibleTo(top));
        EXPECT_EQ(cause->text(), main->storeFailureCause);
        saveScreenshot(window.navigator(), QStringLiteral("home_store_damaged"));
        window.close();
    }
    EXPECT_TRUE(QFileInfo(storePath).isDir());
    // No settings store and no lock file of the program were made beside it.
    const QStringList left = QDir(dataDir.path()).entryList(QDir::NoDotAndDotDot | QDir::Files);
    EXPECT_FALSE(left.contains(QStringLiteral("app.lock"))) << left.join(u' ').toStdString();
    EXPECT_FALSE(left.contains(QStringLiteral("appbox.tvstore"))) << left.join(u' ').toStdString();
    ControllerRegistry::instance().reset();
}

}  // namespace
