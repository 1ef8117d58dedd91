// The home screen in the real window stack: what it shows for each state of
// the profile, its function menu, the deletion dialog, the error bar, the
// error page of a second instance, the about page, and the user's events
// from the demo server after a code was typed into the code card.

#include "ui/home/index_page.h"

#include "controllers/home/index_controller.h"
#include "controllers/page_requests.h"
#include "support/demo_server.h"
#include "support/gui/screenshot.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"
#include "ui/home/about_page.h"
#include "ui/home/index_error_page.h"
#include "ui/home/short_code_card.h"
#include "ui/shell/navigator.h"
#include "ui/shell/page_factory.h"
#include "ui/widgets/button_sub.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/loader_box.h"
#include "ui/widgets/markdown_view.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/read_more_text.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/theme.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shared by the profiles that storedProfile makes. No test types it, because the unlocked profile
// is handed to the home screen directly.
const QString kPassword = QStringLiteral("Geheim-2026!");

// Runs the home screen in a shown Navigator and drives it with clicks and keys. A test normally
// calls storedProfile first, so that the page finds the profile when it is built, then openHome,
// then unlocks. The lookup, card and menu helpers read `page`, which is null until openHome has
// set it, so none of them may be used earlier.
class IndexPageTest : public ::testing::Test {
protected:
    // The theme belongs to the whole application, so once per suite is enough. The cast is
    // dereferenced at once, so a QApplication, not just a QCoreApplication, must exist before the
    // suite starts.
    static void SetUpTestSuite() { Theme::apply(*qobject_cast<QApplication*>(qApp)); }

    void SetUp() override {
        // The current Interaction is shared state while each test has a Navigator of its own, so
        // it is pointed at the new one before any page or controller is built.
        Interaction::setCurrent(&nav);
        nav.resize(1000, 760);
        nav.show();
        // A fatal failure in SetUp makes googletest skip the test body, so no test clicks into a
        // window that never came up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    }

    // The home screen as the window opens it at start.
    void openHome() {
        nav.setRoot(PageFactory::instance().build(std::make_shared<IndexPageRequest>()));
        // ASSERT_TRUE needs a function returning void, so openHome leaves its result in `page`
        // instead of returning it.
        page = qobject_cast<IndexPage*>(nav.top());
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->controller());
        // The controller may become ready only after the page is built. Waiting here, and then
        // letting the redraw run, keeps the tests from reading cards of a half-loaded state.
        QTRY_VERIFY(page->controller()->ready);
        settle();
    }

    // Lets pending redraws and deletions run.
    static void settle() {
        // One round may queue further redraws or deletions, hence three. processEvents does not
        // carry out deleteLater when called outside an event loop, so the deferred deletions are
        // sent explicitly; otherwise replaced cards would still turn up in findChildren.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The shown control of that name on the home screen, nullptr when none.
    template <typename T = QWidget>
    T* shown(const QString& name) const {
        // Several children may carry the same name, so the first one that is not hidden wins.
        // isVisibleTo asks whether the child would show if the page did, so the answer does not
        // depend on another page lying on top of the home screen.
        for (T* child : page->findChildren<T*>(name)) {
            if (child->isVisibleTo(page)) {
                return child;
            }
        }
        return nullptr;
    }
    bool isShown(const QString& name) const { return shown(name) != nullptr; }

    // Clicks the flat button of a card of the home screen.
    void clickCardButton(const QString& card) {
        QWidget* widget = shown(card);
        ASSERT_TRUE(widget) << card.toStdString();
        // Takes the first QPushButton at any depth, so this suits cards with a single one. To
        // reach a particular button among several, look it up by its own name.
        auto* button = widget->findChild<QPushButton*>();
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Opens the function menu with its button and hands back the entry.
    QAction* menuEntry(const QString& name) {
        // The menu stays open on return, so that the caller can inspect or click the entry. Close
        // it with closeMenu or clickMenuEntry before asking for the next entry. The result is
        // nullptr when no entry has that name.
        QTest::mouseClick(page->menuButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([this] { return page->menu()->isVisible(); }));
        return page->menu()->findChild<QAction*>(name);
    }
    void clickMenuEntry(const QString& name) {
        QAction* entry = menuEntry(name);
        ASSERT_TRUE(entry) << name.toStdString();
        ASSERT_TRUE(entry->isEnabled()) << name.toStdString();
        // A plain menu entry is a QAction without a widget of its own, so the click goes to the
        // menu at the centre of the entry's rectangle. That needs the open menu menuEntry leaves
        // behind, and an enabled entry, since a disabled one would not trigger.
        QTest::mouseClick(page->menu(), Qt::LeftButton, {},
                          page->menu()->actionGeometry(entry).center());
        QTRY_VERIFY(!page->menu()->isVisible());
    }
    void closeMenu() {
        page->menu()->close();
        QTRY_VERIFY(!page->menu()->isVisible());
    }

    // A profile as creation leaves it: stored, then locked.
    std::shared_ptr<Wallet> storedProfile(const QString& name) {
        auto wallet = newUnlockedWallet(name, kPassword);
        EXPECT_TRUE(home.controller->onWalletDecrypted(wallet));
        // Blocks until the locking coroutine has finished, so the profile is locked when the
        // helper returns. The returned pointer is what tests later hand back as the unlocked
        // profile.
        QCoro::waitFor(home.controller->lockWallet());
        QTest::qWait(3);  // distinct change times
        return wallet;
    }

    // Unlocks `wallet` the way the unlock screen does after "Weiter".
    void unlock(const std::shared_ptr<Wallet>& wallet) {
        // Calls the controller's handler directly and so skips the unlock screen. The code card is
        // shown only while a profile is unlocked, so its appearance marks the end of the switch.
        page->controller()->_onWalletDecrypted(wallet);
        QTRY_VERIFY(page->shortCodeCard()->isVisibleTo(page));
        settle();
    }

    // Collects labels at any depth, hidden ones included. A text found here is therefore present
    // but not proven visible; combine it with shown when that matters.
    [[nodiscard]] QStringList labelTexts(QWidget* widget) const {
        QStringList texts;
        for (QLabel* label : widget->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts;
    }

    ProfileHome home;  // first: the registry it resets outlives the pages
    Navigator nav;
    // Points into the page stack of `nav`, which manages the page. A test that replaces the home
    // screen must set it again, or the helpers go on searching the old page.
    IndexPage* page = nullptr;
};

TEST_F(IndexPageTest, FirstStartWelcomesAndOffersToCreateOrImport) {
    openHome();
    EXPECT_TRUE(isShown(QStringLiteral("welcomeCard")));
    EXPECT_TRUE(isShown(QStringLiteral("createCard")));
    EXPECT_TRUE(isShown(QStringLiteral("importCard")));
    EXPECT_FALSE(isShown(QStringLiteral("profileListCard")));
    EXPECT_FALSE(page->shortCodeCard()->isVisibleTo(page));
    EXPECT_FALSE(isShown(QStringLiteral("updateCard")));
    EXPECT_TRUE(labelTexts(shown(QStringLiteral("welcomeCard")))
                    .contains(QStringLiteral("Willkommen bei Trelvo Vote, dem Werkzeug für "
                                             "vertrauenswürdige elektronische Abstimmungen!")));
    EXPECT_TRUE(saveScreenshot(&nav, QStringLiteral("home_welcome")).size() > 0);

    // Without a profile the entries that act on one are disabled.
    struct Entry {
        const char* name;
        bool enabled;
    };
    for (const Entry& each :
         {Entry{"exportEntry", false}, Entry{"deleteEntry", false}, Entry{"updateEntry", true},
          Entry{"extendedEntry", true}, Entry{"slowMachineEntry", true}, Entry{"aboutEntry", true},
          Entry{"lockEntry", false}}) {
        SCOPED_TRACE(each.name);
        QAction* entry = menuEntry(QString::fromUtf8(each.name));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->isEnabled(), each.enabled);
        // menuEntry opens the menu by clicking its button, so the menu has to be closed again
        // before the next round of the loop.
        closeMenu();
    }
    // The "&" is shown, not taken as the mark of a shortcut on the blank after it.
    QAction* info = menuEntry(QStringLiteral("updateEntry"));
    ASSERT_TRUE(info);
    // In the text of an action a single "&" marks the shortcut letter and "&&" stands for a
    // literal one. An empty mnemonic shows that the text is escaped; the accessible name below
    // then shows that the user gets one plain "&".
    EXPECT_TRUE(QKeySequence::mnemonic(info->text()).isEmpty());
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(page->menu());
    ASSERT_TRUE(menu);
    QStringList names;
    for (int i = 0; i < menu->childCount(); ++i) {
        names << menu->child(i)->text(QAccessible::Name);
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Versionsinformationen & Updates")))
        << names.join(u'|').toStdString();
    closeMenu();

    // The button and the card itself lead to the same screen.
    clickCardButton(QStringLiteral("createCard"));
    QTRY_COMPARE(nav.top()->objectName(), QStringLiteral("CreateWalletPage"));
    nav.pop();
    QTRY_COMPARE(nav.top(), page);
    QWidget* importCard = shown(QStringLiteral("importCard"));
    ASSERT_TRUE(importCard);
    // A point near the card's corner, so the click lands on the card itself and not on its button.
    QTest::mouseClick(importCard, Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_COMPARE(nav.top()->objectName(), QStringLiteral("ImportWalletPage"));
    nav.pop();
    QTRY_COMPARE(nav.top(), page);
}

TEST_F(IndexPageTest, StoredProfileIsUnlockedThroughWeiter) {
    const auto wallet = storedProfile(QStringLiteral("Anna"));
    openHome();
    ASSERT_TRUE(isShown(QStringLiteral("welcomeBlock")));
    EXPECT_FALSE(isShown(QStringLiteral("welcomeCard")));
    EXPECT_FALSE(isShown(QStringLiteral("createCard")));
    EXPECT_FALSE(isShown(QStringLiteral("importCard")));
    auto* link = shown<QLabel>(QStringLiteral("welcomeText"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->text().contains(QStringLiteral(">www.trelvo.org</a>")));
    EXPECT_TRUE(saveScreenshot(&nav, QStringLiteral("home_welcome_back")).size() > 0);

    // Only the way to the unlock screen is clicked through. Its result is then passed as the value
    // of pop, which the waiting home screen receives as the unlocked profile.
    auto* weiter = shown<ButtonSub>(QStringLiteral("weiterButton"));
    ASSERT_TRUE(weiter);
    QTest::mouseClick(weiter, Qt::LeftButton);
    QTRY_COMPARE(nav.top()->objectName(), QStringLiteral("DecryptWalletPage"));
    // The unlock screen hands back the unlocked profile.
    nav.pop(std::any(wallet));
    QTRY_VERIFY(page->shortCodeCard()->isVisibleTo(page));
    settle();
    // Compares pointers: the controller must hold the very object that was popped, not a second
    // copy of the profile.
    EXPECT_EQ(home.controller->wallet, wallet);
    EXPECT_TRUE(isShown(QStringLiteral("eventsCard")));
    EXPECT_TRUE(isShown(QStringLiteral("noEvents")));
    EXPECT_FALSE(isShown(QStringLiteral("welcomeBlock")));
    // Without extended mode: no server cards, no name in the title.
    for (const char* card : {"connectCard", "serverCard", "browseCard"}) {
        EXPECT_FALSE(isShown(QString::fromUtf8(card))) << card;
    }
    EXPECT_FALSE(labelTexts(page->appBar()).contains(QStringLiteral("Trelvo Vote (Anna)")));

    // The code card: "Löschen" only with text, "weiter" only with text.
    ShortCodeCard* card = page->shortCodeCard();
    EXPECT_FALSE(card->clearButton()->isVisibleTo(card));
    EXPECT_FALSE(card->submitButton()->isEnabled());
    // Typing goes through the line edit key by key, as a user would do it. The controller keeps
    // its own copy of the text, so each change is checked on both sides.
    QTest::keyClicks(card->field()->lineEdit(), QStringLiteral("mv2025.alpha"));
    EXPECT_EQ(page->controller()->shortCodeController()->shortCodeTextController,
              QStringLiteral("mv2025.alpha"));
    EXPECT_TRUE(card->clearButton()->isVisibleTo(card));
    EXPECT_TRUE(card->submitButton()->isEnabled());
    EXPECT_TRUE(saveScreenshot(&nav, QStringLiteral("home_unlocked")).size() > 0);
    QTest::mouseClick(card->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(card->field()->text().isEmpty());
    // The controller's copy must be emptied as well, because a home screen built later fills its
    // field from it.
    EXPECT_TRUE(page->controller()->shortCodeController()->shortCodeTextController.isEmpty());
    EXPECT_FALSE(card->submitButton()->isEnabled());

    // Unlocked, the profile's entries are enabled; locking goes back to the welcome.
    for (const char* name : {"exportEntry", "deleteEntry", "lockEntry"}) {
        QAction* entry = menuEntry(QString::fromUtf8(name));
        ASSERT_TRUE(entry) << name;
        EXPECT_TRUE(entry->isEnabled()) << name;
        closeMenu();
    }
    clickMenuEntry(QStringLiteral("lockEntry"));
    QTRY_VERIFY(isShown(QStringLiteral("welcomeBlock")));
    EXPECT_FALSE(home.controller->wallet);
    EXPECT_FALSE(page->shortCodeCard()->isVisibleTo(page));
}

TEST_F(IndexPageTest, ExtendedModeListsProfilesAndShowsTheServerCards) {
    storedProfile(QStringLiteral("Anna"));
    storedProfile(QStringLiteral("Bert"));
    const auto clara = storedProfile(QStringLiteral("Clara"));
    openHome();
    clickMenuEntry(QStringLiteral("extendedEntry"));
    QTRY_VERIFY(isShown(QStringLiteral("profileListCard")));
    EXPECT_TRUE(home.controller->extendedAppMode);
    EXPECT_TRUE(home.controller->getExtendedAppMode());  // stored
    EXPECT_TRUE(isShown(QStringLiteral("createCard")));
    EXPECT_TRUE(isShown(QStringLiteral("importCard")));
    QStringList names;
    for (QLabel* title : shown(QStringLiteral("profileListCard"))
                             ->findChildren<QLabel*>(QStringLiteral("walletTitle"))) {
        names << title->text();
    }
    // Newest change first: Anna, Bert and Clara were stored in this order, with a short wait after
    // each, so the list runs backwards from Clara.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Clara"), QStringLiteral("Bert"),
                                  QStringLiteral("Anna")}));
    auto* firstRow =
        shown(QStringLiteral("profileListCard"))->findChild<QWidget*>(QStringLiteral("walletRow"));
    ASSERT_TRUE(firstRow);
    // The first row is Clara's by the order checked above, so the profile popped below belongs to
    // the row that was tapped.
    QTest::mouseClick(firstRow, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(nav.top()->objectName(), QStringLiteral("DecryptWalletPage"));
    nav.pop(std::any(clara));

    // Unlocked without a server: the connect card, and the name in the title.
    QTRY_VERIFY(isShown(QStringLiteral("connectCard")));
    EXPECT_TRUE(labelTexts(page->appBar()).contains(QStringLiteral("Trelvo Vote (Clara)")));

    // A server that wants its users registered, in each state of registration.
    IndexController* index = page->controller();
    // Made by hand with a loopback URL. The cards below follow from the fields the test sets on
    // this object and on the account, not from an answer of a server.
    auto server = std::make_shared<ApiServer>(QStringLiteral("https://127.0.0.1:1/alpha"));
    server->keyManager = QStringLiteral("https://127.0.0.1:1/alpha/km");
    server->newKeysChecked = true;  // no collection of deposited codes here
    index->setApiServer(server);
    // A reference into the profile just unlocked, so what the loop writes here is what the
    // controller reads at its next redraw.
    Account& own = *clara->walletAccount;
    // One registration state and the exact cards it shows. No userId means not registered. With
    // "clara-1" and invalid keys the register card gives way to the re-register card; with valid
    // keys the codes card appears instead of both.
    struct State {
        std::optional<QString> userId;
        std::optional<bool> keysValid;
        QStringList cards;
    };
    // Each state is checked against this whole list in both directions: a card named in the state
    // must show and any other must not. A new server card has to be added here, or its wrong
    // appearance goes unnoticed.
    const QStringList all{QStringLiteral("registerCard"), QStringLiteral("reRegisterCard"),
                          QStringLiteral("browseCard"),   QStringLiteral("codesCard"),
                          QStringLiteral("serverCard"),   QStringLiteral("connectCard")};
    const State states[] = {
        {std::nullopt,
         std::nullopt,
         {QStringLiteral("registerCard"), QStringLiteral("browseCard"),
          QStringLiteral("serverCard")}},
        {QStringLiteral("clara-1"),
         false,
         {QStringLiteral("reRegisterCard"), QStringLiteral("browseCard"),
          QStringLiteral("serverCard")}},
        {QStringLiteral("clara-1"),
         true,
         {QStringLiteral("browseCard"), QStringLiteral("codesCard"), QStringLiteral("serverCard")}},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.cards.join(u' ').toStdString());
        own.userId = state.userId;
        own.pubKeysOnServerValid = state.keysValid;
        // Writing the fields changes nothing on screen by itself. updateMe asks for the redraw,
        // and settle lets it finish and removes the old cards before they are looked up.
        index->updateMe();
        settle();
        for (const QString& card : all) {
            EXPECT_EQ(isShown(card), state.cards.contains(card)) << card.toStdString();
        }
    }
    EXPECT_TRUE(labelTexts(shown(QStringLiteral("serverCard")))
                    .contains(QStringLiteral("Server: 127.0.0.1")));

    // While the codes are checked, the codes card says so and takes no tap.
    index->checkingForCodes = true;
    index->updateAvailable = true;
    index->updateMe();
    QTRY_VERIFY(isShown(QStringLiteral("updateCard")));
    QWidget* codes = shown(QStringLiteral("codesCard"));
    ASSERT_TRUE(codes);
    EXPECT_FALSE(codes->isEnabled());
    EXPECT_EQ(codes->findChild<QPushButton*>()->text(), QStringLiteral("prüfe ..."));
    EXPECT_TRUE(saveScreenshot(&nav, QStringLiteral("home_extended")).size() > 0);
    index->checkingForCodes = false;

    // The update card and the menu entry lead to the update information.
    clickCardButton(QStringLiteral("updateCard"));
    QTRY_COMPARE(nav.top()->objectName(), QStringLiteral("AppUpdatePage"));
    nav.pop();
    QTRY_COMPARE(nav.top(), page);
    QAction* info = menuEntry(QStringLiteral("updateEntry"));
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->icon().isNull());  // the badge
    closeMenu();

    // "trennen" forgets the server: back to the connect card.
    clickCardButton(QStringLiteral("serverCard"));
    QTRY_VERIFY(isShown(QStringLiteral("connectCard")));
    EXPECT_FALSE(index->apiServer());
    for (const char* card : {"browseCard", "codesCard", "serverCard"}) {
        EXPECT_FALSE(isShown(QString::fromUtf8(card))) << card;
    }

    // The simplified display is a setting of its own; extended mode goes off again.
    clickMenuEntry(QStringLiteral("slowMachineEntry"));
    EXPECT_TRUE(home.controller->slowMachine);
    // The same entry switches the mode on and off. The profile stays unlocked, so the connect card
    // and the name in the title vanish because of the mode alone.
    clickMenuEntry(QStringLiteral("extendedEntry"));
    QTRY_VERIFY(!isShown(QStringLiteral("connectCard")));
    EXPECT_FALSE(home.controller->extendedAppMode);
    EXPECT_FALSE(labelTexts(page->appBar()).contains(QStringLiteral("Trelvo Vote (Clara)")));
}

TEST_F(IndexPageTest, DeletionAsksFirst) {
    const auto wallet = storedProfile(QStringLiteral("Anna"));
    openHome();
    unlock(wallet);

    clickMenuEntry(QStringLiteral("deleteEntry"));
    // Polled, since the box may open only after the click on the menu entry has returned.
    QTRY_VERIFY(nav.openDialog());
    auto* box = qobject_cast<QMessageBox*>(nav.openDialog());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Schlüsselbund 'Anna' löschen?"));
    EXPECT_TRUE(box->text().startsWith(
        QStringLiteral("Bist Du sicher, dass Du den Schlüsselbund 'Anna' und alle dazugehörigen "
                       "Daten löschen möchtest?\n")));
    EXPECT_TRUE(saveScreenshot(box, QStringLiteral("home_delete_dialog")).size() > 0);
    // Finds a button of the box by its full text, nullptr when none matches. text() would include
    // a shortcut mark, so a label with "&" in it would not be found.
    const auto button = [](QMessageBox* dialog, const QString& text) -> QAbstractButton* {
        for (QAbstractButton* each : dialog->buttons()) {
            if (each->text() == text) {
                return each;
            }
        }
        return nullptr;
    };

    // "Abbrechen": nothing happens.
    ASSERT_TRUE(button(box, QStringLiteral("Abbrechen")));
    QTest::mouseClick(button(box, QStringLiteral("Abbrechen")), Qt::LeftButton);
    QTRY_VERIFY(!nav.openDialog());
    settle();
    EXPECT_EQ(home.controller->wallet, wallet);
    // Counts the stored profiles, where the line above looks at the one in memory: cancelling must
    // leave both alone.
    EXPECT_EQ(home.controller->walletsInBox().size(), 1u);
    EXPECT_TRUE(page->shortCodeCard()->isVisibleTo(page));

    // "Löschen": the profile is gone and the home screen welcomes again.
    clickMenuEntry(QStringLiteral("deleteEntry"));
    QTRY_VERIFY(nav.openDialog());
    // The box from the first round has been closed, so its pointer is not used again and the new
    // dialog is fetched.
    box = qobject_cast<QMessageBox*>(nav.openDialog());
    ASSERT_TRUE(box && button(box, QStringLiteral("Löschen")));
    QTest::mouseClick(button(box, QStringLiteral("Löschen")), Qt::LeftButton);
    QTRY_VERIFY(isShown(QStringLiteral("welcomeCard")));
    EXPECT_FALSE(home.controller->wallet);
    EXPECT_TRUE(home.controller->walletsInBox().empty());
    EXPECT_FALSE(page->shortCodeCard()->isVisibleTo(page));
}

TEST_F(IndexPageTest, ErrorBarOncePerAnswerAndAHomeScreenRebuiltShowsTheSameState) {
    const auto wallet = storedProfile(QStringLiteral("Anna"));
    openHome();
    unlock(wallet);
    IndexController* index = page->controller();
    // Counts how often the bar comes up. The name hides the fixture's shown() inside this test;
    // isShown still works.
    QSignalSpy shown(page->errorBar(), &ErrorMessageSnackBar::barShown);

    // Plays one failure or a mere redraw of it. Both build a new ErrorMessage, but only
    // `newAnswer` sets the error on the response again. The bar must therefore tell answers apart,
    // not message objects or texts: true then false gives one showing, and another true with the
    // same text gives the second.
    const auto fail = [index](bool newAnswer) {
        if (newAnswer) {
            index->response.setErrorMessage(QStringLiteral("Invalid Shortcode"));
        }
        index->errorMessage = ErrorMessage(index->response);
        index->updateMe();
        settle();
    };
    fail(true);
    fail(false);  // the same answer redrawn
    QTRY_COMPARE(shown.count(), 1);
    // The wait above ends as soon as the count is 1. This pause gives a wrong second showing time
    // to arrive before the count is checked again.
    QTest::qWait(20);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(page->errorBar()->message(), QStringLiteral("[ERROR]: Invalid Shortcode"));
    EXPECT_TRUE(page->errorBar()->isVisible());
    fail(true);  // a new failure
    QTRY_COMPARE(shown.count(), 2);

    // Closing the bar clears the controller's error.
    QTest::mouseClick(page->errorBar()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(index->errorMessage);
    EXPECT_FALSE(page->errorBar()->isVisible());

    // The busy cover follows the controller's answer.
    index->response.busy = true;
    index->updateMe();
    QTRY_VERIFY(page->loaderBox()->isBusy());
    index->response.busy = false;
    index->updateMe();
    QTRY_VERIFY(!page->loaderBox()->isBusy());

    // A new home screen (as after server selection) shows the same
    // controller's state at once: unlocked, the code still in the field.
    index->shortCodeController()->shortCodeTextController = QStringLiteral("alpha");
    nav.replaceWithHome();
    auto* again = qobject_cast<IndexPage*>(nav.top());
    ASSERT_TRUE(again && again != page);
    EXPECT_EQ(again->controller(), index);
    // The registry must still hold the same controller, since replacing the home screen replaces
    // only the page.
    EXPECT_EQ(ControllerRegistry::instance().find<IndexController>(), index);
    // The helpers search through `page`, so it has to point at the new screen before isShown is
    // used below.
    page = again;
    settle();
    EXPECT_TRUE(page->shortCodeCard()->isVisibleTo(page));
    EXPECT_EQ(page->shortCodeCard()->field()->text(), QStringLiteral("alpha"));
    EXPECT_TRUE(isShown(QStringLiteral("eventsCard")));
}

TEST_F(IndexPageTest, ErrorPageOfASecondInstanceClosesTheProgram) {
    QList<int> exits;
    const auto realExit = IndexErrorPage::exitProgram;
    // The close button ends the program through this replaceable function. Recording the status
    // instead keeps the test process alive and lets the call be checked.
    IndexErrorPage::exitProgram = [&exits](int status) { exits << status; };
    // The error page is the root here and openHome is not called, so `page` stays null and the
    // home screen helpers are not available in this test.
    nav.setRoot(PageFactory::instance().build(std::make_shared<IndexErrorPageRequest>()));
    auto* error = qobject_cast<IndexErrorPage*>(nav.top());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->objectName(), QStringLiteral("IndexErrorPage"));
    auto* text = error->findChild<QLabel*>(QStringLiteral("instanceText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Die App kann nicht erneut gestartet werden, solange "
                                           "eine Instanz der App geöffnet ist."));
    // A second instance makes no home controller.
    EXPECT_FALSE(ControllerRegistry::instance().find<IndexController>());
    EXPECT_TRUE(saveScreenshot(&nav, QStringLiteral("home_error_page")).size() > 0);
    QTest::mouseClick(error->closeButton(), Qt::LeftButton);
    IndexErrorPage::exitProgram = realExit;
    // A list with the single element 0: the function was called exactly once, with the status for
    // success.
    EXPECT_EQ(exits, QList<int>{0});
}

TEST_F(IndexPageTest, AboutPageOpensEveryDeliveredDocument) {
    openHome();
    clickMenuEntry(QStringLiteral("aboutEntry"));
    QTRY_COMPARE(nav.top()->objectName(), QStringLiteral("AboutPage"));
    Page* about = nav.top();
    auto* version = about->findChild<QLabel*>(QStringLiteral("appVersion"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(), QStringLiteral("Version ") + MainController::getAppRev());
    QTest::qWait(20);
    EXPECT_TRUE(saveScreenshot(&nav, QStringLiteral("home_about")).size() > 0);

    const QList<QWidget*> entries = about->findChildren<QWidget*>(QStringLiteral("aboutEntry"));
    // Entries and documents are paired by index below, so their number and order must agree. The
    // title check in the loop would reveal a shifted pair.
    ASSERT_EQ(entries.size(), AboutPage::documents().size());
    for (int i = 0; i < entries.size(); ++i) {
        const AboutPage::Document& document = AboutPage::documents().at(i);
        SCOPED_TRACE(document.fileName.toStdString());
        EXPECT_FALSE(AboutPage::documentPath(document.fileName).isEmpty());
        QTest::mouseClick(entries.at(i), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_COMPARE(nav.top()->objectName(), QStringLiteral("AboutDocumentPage"));
        auto* shownDocument = qobject_cast<AboutDocumentPage*>(nav.top());
        ASSERT_TRUE(shownDocument);
        EXPECT_TRUE(labelTexts(shownDocument->view()->appBar()).contains(document.entry));
        // Requires a real amount of rendered text, so a document that is missing or nearly empty
        // fails even though its page opens.
        EXPECT_GT(shownDocument->view()->content()->text().size(), 200);
        if (document.fileName == u"README.md") {
            // The warning in it is of the class shown in red.
            EXPECT_TRUE(
                shownDocument->view()->content()->text().contains(QStringLiteral("class=\"h1\"")));
            saveScreenshot(&nav, QStringLiteral("home_about_readme"));
        }
        if (document.fileName == u"OPEN_SOURCE_LICENSES.md") {
            const QString html = shownDocument->view()->content()->text();
            for (const char* library :
                 {"Qt", "QCoro", "OpenSSL", "libfyaml", "nlohmann", "md4c", "zlib"}) {
                EXPECT_TRUE(html.contains(QString::fromUtf8(library))) << library;
            }
            saveScreenshot(&nav, QStringLiteral("home_about_licenses"));
        }
        // Each document is closed again, so the next entry is back on top and can be clicked. The
        // about page stays in the stack meanwhile, which keeps the pointers in `entries` valid.
        nav.pop();
        QTRY_COMPARE(nav.top(), about);
    }
    nav.pop();
    QTRY_COMPARE(nav.top(), page);
}

// The user's events come from the demo server, after a code typed into the
// code card was redeemed there.
class IndexPageEvents : public IndexPageTest {
protected:
    // Must stay above the two variables: members are initialised in the order of declaration, and
    // both take their paths from the server object. All three are in place before the test body
    // builds a page or a controller.
    DemoServer demo;
    ScopedEnv caFile{"TRELVO_CA_FILE", demo.caFile().toUtf8()};
    ScopedEnv serverList{"TRELVO_SERVER_LIST", demo.serverListFile().toUtf8()};
};

TEST_F(IndexPageEvents, RedeemedCodeListsTheEventWithItsVotings) {
    ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
    const auto wallet = storedProfile(QStringLiteral("Anna"));
    openHome();
    unlock(wallet);
    EXPECT_TRUE(isShown(QStringLiteral("noEvents")));

    ShortCodeCard* card = page->shortCodeCard();
    // The participation code stands before the "@" and the event's short code after it. The latter
    // leads to the event verein/mv2025 on the server alpha, as the row's second line confirms
    // below.
    QTest::keyClicks(card->field()->lineEdit(), QStringLiteral("JMTR-K4W4-5M95@mv2025.alpha"));
    QTest::mouseClick(card->submitButton(), Qt::LeftButton);
    // Redeeming needs several steps with a real server process, so the limit is far above the
    // default of five seconds. The wait ends as soon as the page is there.
    QTRY_VERIFY_WITH_TIMEOUT(nav.top()->objectName() == u"VotingListPage", 20000);
    EXPECT_FALSE(page->controller()->errorMessage);
    nav.pop();
    QTRY_COMPARE(nav.top(), page);
    settle();
    EXPECT_TRUE(card->field()->text().isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(isShown(QStringLiteral("eventRow")), 20000);
    QWidget* row = shown(QStringLiteral("eventRow"));
    EXPECT_TRUE(labelTexts(row).contains(QStringLiteral("Mitgliederversammlung 2025")));
    EXPECT_TRUE(labelTexts(row).contains(demo.serverUrl(QStringLiteral("alpha")) +
                                         QStringLiteral(" - verein/mv2025")));
    auto* open = row->findChild<QLabel*>(QStringLiteral("openVotings"));
    ASSERT_TRUE(open);
    // The first number counts open votings not yet voted in, the second all open ones. Nothing has
    // been voted, so both are 7, and a first number above zero makes the label bold.
    EXPECT_EQ(open->text(), QStringLiteral("neu: 7 (von 7)"));
    EXPECT_TRUE(open->font().bold());
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("finishedVotings"))->text(),
              QStringLiteral("beendet: 3"));
    auto* description = row->findChild<ReadMoreText*>();
    ASSERT_TRUE(description);
    EXPECT_TRUE(description->displayedText().contains(
        QStringLiteral("Jährliche Versammlung aller Mitglieder")));
    EXPECT_TRUE(saveScreenshot(&nav, QStringLiteral("home_events")).size() > 0);

    // Every open voting voted: nothing new, in normal weight.
    const EventObj& entry = page->controller()->myEvents->front();
    for (const auto& voting : entry.event->votings) {
        if (voting->status == u"open") {
            // Noting the id marks the voting as voted. With all seven open ones noted, 7 - 7
            // leaves "neu: 0 (von 7)".
            entry.account->votings << voting->id;
        }
    }
    page->controller()->updateMe();
    settle();
    // Looked up again because the redraw may have rebuilt the row, in which case the earlier label
    // pointer would be stale.
    open = shown(QStringLiteral("eventRow"))->findChild<QLabel*>(QStringLiteral("openVotings"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), QStringLiteral("neu: 0 (von 7)"));
    EXPECT_FALSE(open->font().bold());

    // Tapping the row opens the event's votings and marks it as the last one.
    QTest::mouseClick(shown(QStringLiteral("eventRow")), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE(nav.top()->objectName(), QStringLiteral("VotingListPage"));
    ASSERT_TRUE(page->controller()->lastEvent);
    EXPECT_EQ(page->controller()->lastEvent->id, QStringLiteral("verein/mv2025"));
    nav.pop();

    // The refresh icon fetches the list again.
    auto* refresh = shown<QToolButton>(QStringLiteral("refreshEvents"));
    ASSERT_TRUE(refresh);
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Checked without waiting: the click handler runs during mouseClick, so the flag must be set
    // by the time it returns. Only the end of the loading needs the event loop and is polled for.
    EXPECT_TRUE(page->controller()->loadingEvents);
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->loadingEvents, 20000);
    QTRY_VERIFY(isShown(QStringLiteral("eventRow")));
}

}  // namespace
