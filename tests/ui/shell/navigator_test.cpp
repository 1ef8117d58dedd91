// The window's page stack as the UI port: what pushers get back, how
// replacements hand results on, and dialogs awaited without nested loops.
#include "ui/shell/navigator.h"
#include "controllers/page_requests.h"
#include "support/gui/screenshot.h"
#include "ui/shell/first_frame.h"
#include "ui/shell/page.h"
#include "ui/shell/page_factory.h"
#include "ui/widgets/my_app_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

// One request type serves each screen in these tests: the name tells the pages apart, and allowPop
// fixes beforehand whether the page agrees to be closed when it is asked.
struct TestPageRequest : PageRequest {
    explicit TestPageRequest(QString name, bool allowPop = true)
        : name(std::move(name)), allowPop(allowPop) {}
    // The same for every request, whatever its name. The navigator tests expect it as the pushed
    // page's objectName, so telling two pages apart needs the testName property.
    [[nodiscard]] QString pageName() const override { return QStringLiteral("TestPage"); }
    QString name;
    bool allowPop;
};

class TestPage : public Page {
public:
    // The bar and the buttons are created without a parent. Adding them to a layout installed on
    // the page makes them its children, which is what lets findChild() reach the buttons later.
    explicit TestPage(const TestPageRequest& request) : allowPop_(request.allowPop) {
        auto* layout = new QVBoxLayout(this);
        auto* bar = new MyAppBar(request.name);
        setAppBar(bar);
        layout->addWidget(bar);
        for (const char* name : {"firstButton", "secondButton"}) {
            auto* button = new QPushButton(QString::fromLatin1(name));
            button->setObjectName(QString::fromLatin1(name));
            layout->addWidget(button);
        }
        // Kept as a dynamic property so that nameOf() can read it through a plain Page pointer,
        // with no cast to this class.
        setProperty("testName", request.name);
    }
    // A redraw of the screen: new controls in place of the old ones.
    void rebuild() {
        // The list is taken before the loop starts, so the buttons added inside it are not visited
        // in turn.
        for (QPushButton* old : findChildren<QPushButton*>()) {
            auto* fresh = new QPushButton(old->text());
            // The object name is carried over because the old pointer dies below: it is how
            // button() finds the successor. The new button has to take the old one's place in the
            // layout before the old one is deleted, as replaceWidget() looks for it there.
            fresh->setObjectName(old->objectName());
            layout()->replaceWidget(old, fresh);
            delete old;
        }
    }
    // Looks the button up afresh on each call, so after rebuild() it returns the new control. Null
    // when no button has that name.
    [[nodiscard]] QPushButton* button(const char* name) const {
        return findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Asked by the back button, by Alt+Left and by backToHome(). A plain pop() closes the page
    // without heeding this answer, which the tests use to remove a page that refuses.
    QCoro::Task<bool> onWillPop() override { co_return allowPop_; }
    // Counts how often the page was uncovered. Being shown as the root for the first time must not
    // count: the first test expects exactly 1 after one push and one pop.
    void onShownAgain() override { ++shownAgain; }
    int shownAgain = 0;

private:
    bool allowPop_;
};

class NavigatorTest : public ::testing::Test {
protected:
    // The factory has to know the request type before the root is built, and later pushes rely on
    // the same entry to turn a request into a page. The factory is a shared instance, so the entry
    // outlives the test, and each test registers it again.
    void SetUp() override {
        PageFactory::instance().add<TestPageRequest>(
            [](const std::shared_ptr<TestPageRequest>& request) { return new TestPage(*request); });
        nav.resize(800, 600);
        // A child widget reports isVisible() only while its window is shown, so the checks on the
        // back button and the message bar's button depend on this.
        nav.show();
        nav.setRoot(PageFactory::instance().build(
            std::make_shared<TestPageRequest>(QStringLiteral("root"))));
    }

    // Gives an empty string for a null page and also for a page without the property, so comparing
    // with a test name fails cleanly instead of crashing.
    static QString nameOf(Page* page) {
        return page ? page->property("testName").toString() : QString();
    }

    // Starts a push and records what the pusher got back once it resumed.
    struct Pushed {
        // Separate from the result because an empty result is a proper outcome: replaceWithHome()
        // resumes its pushers with nothing, and only this flag tells that from still waiting.
        bool resumed = false;
        std::any result;
    };
    // The push runs up to its wait at once, so the new page is already on top when this returns.
    // The record is shared with the callback, so a test may ignore the returned pointer and the
    // callback still has somewhere to write. With nav as the context, the callback is not run
    // after the window is gone.
    std::shared_ptr<Pushed> startPush(const QString& name, bool allowPop = true) {
        auto pushed = std::make_shared<Pushed>();
        QCoro::connect(nav.push(std::make_shared<TestPageRequest>(name, allowPop)), &nav,
                       [pushed](std::any result) {
                           pushed->resumed = true;
                           pushed->result = std::move(result);
                       });
        return pushed;
    }

    // Finds the button by its exact visible text. A null dialog, or one that is no message box,
    // ends at the assertion. A failure here leaves only this helper, and the calling test goes on.
    static void clickButton(QDialog* dialog, const QString& text) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                // Leaves the loop right after the click, since the click may close the box whose
                // buttons are being walked.
                return;
            }
        }
        FAIL() << "no button " << text.toStdString();
    }

    Navigator nav;
};

// Follows one result through the stack: the push makes the depth 2, the pop carries a value, the
// pusher resumes with it, and the root is on top again at depth 1.
TEST_F(NavigatorTest, PushersGetWhatThePageHandsBackAndTheStackShrinks) {
    auto first = startPush(QStringLiteral("first"));
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(nameOf(nav.top()), QStringLiteral("first"));
    EXPECT_EQ(nav.top()->objectName(), QStringLiteral("TestPage"));
    EXPECT_TRUE(nav.top()->appBar()->backButton()->isVisible());

    nav.pop(QStringLiteral("done"));
    // The pusher may resume only in a later turn of the event loop, so this polls instead of
    // checking at once.
    QTRY_VERIFY(first->resumed);
    // The cast must name the exact type that was put in: a QString here, an int for pop(42) in the
    // next test. Another type would throw.
    EXPECT_EQ(std::any_cast<QString>(first->result), QStringLiteral("done"));
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nameOf(nav.top()), QStringLiteral("root"));
    EXPECT_EQ(static_cast<TestPage*>(nav.top())->shownAgain, 1);

    // The start screen stays.
    nav.pop();
    EXPECT_EQ(nav.depth(), 1);
}

// The result belongs to the place in the stack, not to the page that was first pushed there. The
// pusher of "sign-in" stays suspended across the swap and gets the 42 with which "list" is popped.
TEST_F(NavigatorTest, ReplacingTheTopHandsTheNewPagesResultToTheOldPusher) {
    auto pushed = startPush(QStringLiteral("sign-in"));
    nav.replaceTop(std::make_shared<TestPageRequest>(QStringLiteral("list")));
    EXPECT_FALSE(pushed->resumed);
    // Still 2: the replacement takes the old page's place and does not go on top of it.
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(nameOf(nav.top()), QStringLiteral("list"));

    nav.pop(42);
    QTRY_VERIFY(pushed->resumed);
    EXPECT_EQ(std::any_cast<int>(pushed->result), 42);
}

// Starts from depth 3, the root and two pushed pages, and ends at 1. The remaining page is named
// IndexPage, so the test's own root, named TestPage, has been replaced too.
TEST_F(NavigatorTest, ReplacingEverythingByHomeResumesEveryPusherWithNothing) {
    auto first = startPush(QStringLiteral("first"));
    auto second = startPush(QStringLiteral("second"));
    nav.replaceWithHome();
    QTRY_VERIFY(first->resumed && second->resumed);
    EXPECT_FALSE(first->result.has_value());
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.top()->objectName(), QStringLiteral("IndexPage"));
}

// Two rounds: a page that refuses stays open after the click, and one that agrees closes and
// resumes its pusher.
TEST_F(NavigatorTest, TheBackButtonAsksThePage) {
    auto kept = startPush(QStringLiteral("ballot"), false);
    QTest::mouseClick(nav.top()->appBar()->backButton(), Qt::LeftButton);
    // A refusal gives no signal to wait for, so the event loop runs for 50 ms to let a wrong close
    // show itself.
    QTest::qWait(50);
    EXPECT_FALSE(kept->resumed);
    EXPECT_EQ(nameOf(nav.top()), QStringLiteral("ballot"));
    // Removes the page that has just refused, as pop() does not depend on its consent. Without
    // this the "info" page would lie on top of "ballot", and the last check would not find the
    // root.
    nav.pop();

    auto left = startPush(QStringLiteral("info"));
    QTest::mouseClick(nav.top()->appBar()->backButton(), Qt::LeftButton);
    QTRY_VERIFY(left->resumed);
    EXPECT_EQ(nameOf(nav.top()), QStringLiteral("root"));
}

TEST_F(NavigatorTest, DialogsResumeWithTheButtonTheUserChose) {
    struct Case {
        QString click;
        bool expected;
    };
    for (const Case& c : {Case{QStringLiteral("JA"), true}, Case{QStringLiteral("NEIN"), false}}) {
        // Optional, so that "not answered yet" differs from "answered with no". The check below
        // needs that difference while the dialog is still open.
        std::optional<bool> answer;
        QCoro::connect(nav.confirm(QStringLiteral("Abstimmung"), QStringLiteral("Senden?"),
                                   QStringLiteral("JA"), QStringLiteral("NEIN")),
                       &nav, [&answer](bool yes) { answer = yes; });
        // No event loop runs between the call and this line: confirm() has to open its dialog
        // before it first suspends.
        ASSERT_NE(nav.openDialog(), nullptr);
        EXPECT_FALSE(answer.has_value());
        clickButton(nav.openDialog(), c.click);
        QTRY_VERIFY(answer.has_value());
        EXPECT_EQ(*answer, c.expected) << c.click.toStdString();
    }

    bool closed = false;
    QCoro::connect(nav.showInformation(QStringLiteral("Hinweis"), QStringLiteral("Text"),
                                       QStringLiteral("OK, verstanden")),
                   &nav, [&closed] { closed = true; });
    auto* box = qobject_cast<QMessageBox*>(nav.openDialog());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Hinweis"));
    EXPECT_EQ(box->text(), QStringLiteral("Text"));
    EXPECT_FALSE(closed);
    clickButton(box, QStringLiteral("OK, verstanden"));
    QTRY_VERIFY(closed);
    // Polled on its own, because the dialog need not be gone yet when its waiter has resumed.
    QTRY_COMPARE(nav.openDialog(), nullptr);
}

// Every dialog has a window title; a long one, which a title bar would cut
// off, is shown whole as a heading that wraps inside the dialog.
TEST_F(NavigatorTest, DialogsAreTitledAndALongTitleIsShownWhole) {
    const QString title = QStringLiteral(
        "Zugangsdaten für das Event 'Mitgliederversammlung 2025 mit Neuwahl des Vorstands und "
        "Beschluss über den Haushalt' bereits vorhanden");
    const QString text = QStringLiteral("Du besitzt bereits gültige Zugangsdaten für das Event.");
    QCoro::connect(nav.showInformation(title, text, QStringLiteral("ok")), &nav, [] {});
    auto* box = qobject_cast<QMessageBox*>(nav.openDialog());
    ASSERT_NE(box, nullptr);
    // The heading's position and size are only meaningful once the dialog has been laid out and
    // shown, so the geometry checks below have to come after this wait.
    QTRY_VERIFY(box->isVisible());
    EXPECT_EQ(box->windowTitle(), title);
    EXPECT_EQ(box->text(), text);
    auto* heading = box->findChild<QLabel*>(QStringLiteral("dialogHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), title);
    EXPECT_TRUE(heading->isVisible());
    // Maps the heading into the dialog's coordinates: its whole rectangle has to lie inside, so a
    // heading that runs past an edge fails.
    EXPECT_TRUE(box->rect().contains(QRect(heading->mapTo(box, QPoint(0, 0)), heading->size())));
    // heightForWidth() is the height the wrapped text needs at the width it really got. A smaller
    // label would cut off its last lines.
    EXPECT_GE(heading->height(), heading->heightForWidth(heading->width()));
    EXPECT_FALSE(saveScreenshot(box, QStringLiteral("dialog_long_title")).isEmpty());
    clickButton(box, QStringLiteral("ok"));
    QTRY_COMPARE(nav.openDialog(), nullptr);

    // Without a title of its own a question carries the program's name.
    std::optional<bool> answer;
    QCoro::connect(nav.confirm(QString(), QStringLiteral("Senden?"), QStringLiteral("JA"),
                               QStringLiteral("NEIN")),
                   &nav, [&answer](bool yes) { answer = yes; });
    box = qobject_cast<QMessageBox*>(nav.openDialog());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Trelvo@Client"));
    // With no title given, the heading is left out entirely and not merely empty, so the lookup
    // has to return null.
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("dialogHeading")), nullptr);
    clickButton(box, QStringLiteral("NEIN"));
    QTRY_VERIFY(answer.has_value());
}

// Alt+Left goes back like the back button, and the screen below gets the
// focus back on the control that had it.
TEST_F(NavigatorTest, AltLeftGoesBackAndTheFocusReturns) {
    nav.activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active. Without
    // this wait the focus checks below would compare with null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
    auto* root = static_cast<TestPage*>(nav.top());
    // The second button, not the first, so that focus restored to the right control cannot be
    // mistaken for focus that simply fell on the first one.
    root->button("secondButton")->setFocus(Qt::TabFocusReason);

    auto info = startPush(QStringLiteral("info"));
    auto* pushed = static_cast<TestPage*>(nav.top());
    pushed->button("firstButton")->setFocus(Qt::TabFocusReason);
    // The stack is now root, "info" and "ballot", with a different button remembered on each of
    // the lower two pages.
    auto kept = startPush(QStringLiteral("ballot"), false);

    // A page that objects stays, as with the back button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QTest::qWait(50);
    EXPECT_EQ(nameOf(nav.top()), QStringLiteral("ballot"));
    EXPECT_FALSE(kept->resumed);

    nav.pop();
    // Checked with no wait after pop(), so the focus has to be back before that call returns.
    EXPECT_EQ(QApplication::focusWidget(), pushed->button("firstButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QTRY_VERIFY(info->resumed);
    // Compares pointers: the very same root page is uncovered, not a newly built one.
    EXPECT_EQ(nav.top(), root);
    EXPECT_EQ(QApplication::focusWidget(), root->button("secondButton"));

    // Left without Alt is no way back.
    startPush(QStringLiteral("third"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::qWait(50);
    EXPECT_EQ(nameOf(nav.top()), QStringLiteral("third"));
}

// The control that had the focus no longer exists when its page is uncovered, so a remembered
// pointer is not enough. The new button with the same object name has to receive the focus.
TEST_F(NavigatorTest, TheFocusReturnsToTheSuccessorOfARedrawnControl) {
    nav.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
    auto* root = static_cast<TestPage*>(nav.top());
    root->button("secondButton")->setFocus(Qt::TabFocusReason);
    startPush(QStringLiteral("ballot"));
    // Runs while the root is covered, so the focused button is deleted and replaced out of sight.
    root->rebuild();
    nav.pop();
    EXPECT_EQ(QApplication::focusWidget(), root->button("secondButton"));
}

// A window manager may give the focus to nobody when a dialog closes, and a
// keyboard or screen reader user is then lost: the window under the dialog
// takes the activation back itself, with the focus where it was.
TEST_F(NavigatorTest, AClosedDialogGivesTheWindowItsFocusBack) {
    nav.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
    auto* root = static_cast<TestPage*>(nav.top());
    root->button("secondButton")->setFocus(Qt::TabFocusReason);
    bool closed = false;
    QCoro::connect(nav.showAlert(QStringLiteral("Zu viele Optionen"), QStringLiteral("Text")),
                   &nav, [&closed] { closed = true; });
    QDialog* box = nav.openDialog();
    ASSERT_NE(box, nullptr);
    // The dialog must really have taken the activation first. Otherwise the later check for the
    // main window could pass without the activation ever having moved.
    QTRY_COMPARE(QApplication::activeWindow(), box);
    clickButton(box, QStringLiteral("OK"));
    QTRY_VERIFY(closed);
    // Activation is granted by the window system at its own time, hence the polling. The focus is
    // compared only after that, since it follows the active window.
    QTRY_COMPARE(QApplication::activeWindow(), &nav);
    EXPECT_EQ(QApplication::focusWidget(), root->button("secondButton"));
}

// A window that goes while a page and a dialog are open: whoever waits for
// them unwinds at once (its locals are freed, as leak checkers demand), and
// none of its code runs on after the wait.
TEST(NavigatorEnd, WaitersOfAGoneWindowUnwindWithoutRunningOn) {
    // This test does not use the fixture, because the window has to be destroyed in the middle of
    // the body. It therefore registers the page itself.
    PageFactory::instance().add<TestPageRequest>(
        [](const std::shared_ptr<TestPageRequest>& request) { return new TestPage(*request); });
    auto window = std::make_unique<Navigator>();
    window->show();
    window->setRoot(PageFactory::instance().build(
        std::make_shared<TestPageRequest>(QStringLiteral("root"))));

    // Makes a coroutine's lifetime visible from outside. A waiter copies held into a local,
    // raising the use count from 1 to 2, and the count falls back to 1 only when that local is
    // destroyed. ranOn shows whether any code after the wait was reached.
    struct Flow {
        std::shared_ptr<int> held = std::make_shared<int>(0);
        bool ranOn = false;
    };
    Flow page;
    Flow dialog;
    // Captures nothing and takes pointers as parameters, because parameters are copied into the
    // coroutine's frame, whereas captures would stay in the lambda object.
    auto waitForPage = [](Navigator* nav, Flow* flow) -> QCoro::Task<> {
        const std::shared_ptr<int> local = flow->held;
        (void)co_await nav->push(std::make_shared<TestPageRequest>(QStringLiteral("ballot")));
        flow->ranOn = true;
    };
    auto waitForDialog = [](Navigator* nav, Flow* flow) -> QCoro::Task<> {
        const std::shared_ptr<int> local = flow->held;
        (void)co_await nav->confirm(QStringLiteral("Abstimmung"), QStringLiteral("Senden?"),
                                    QStringLiteral("JA"), QStringLiteral("NEIN"));
        flow->ranOn = true;
    };
    // Both coroutines run at once up to their first wait, so the dialog is open and both counts
    // are 2 before any event is processed.
    auto pageTask = waitForPage(window.get(), &page);
    auto dialogTask = waitForDialog(window.get(), &dialog);
    ASSERT_NE(window->openDialog(), nullptr);
    EXPECT_EQ(page.held.use_count(), 2);
    EXPECT_EQ(dialog.held.use_count(), 2);

    // The counts are read straight after this with no event loop in between, so the frames have to
    // be freed during the window's destruction and not by a later event.
    window.reset();
    EXPECT_EQ(page.held.use_count(), 1) << "the pusher's frame is freed";
    EXPECT_EQ(dialog.held.use_count(), 1) << "the asker's frame is freed";
    // The task counts as finished although the line after its wait never ran.
    EXPECT_TRUE(pageTask.isReady());
    EXPECT_TRUE(dialogTask.isReady());
    // Lets anything still posted run, so that a late resumption would set ranOn and be noticed.
    QTest::qWait(20);
    EXPECT_FALSE(page.ranOn);
    EXPECT_FALSE(dialog.ranOn);
}

// Closing with Escape must not leave the asker waiting: it resumes with false, the same answer as
// a click on "NEIN".
TEST_F(NavigatorTest, EscapeAnswersADialogWithItsCancellingButton) {
    std::optional<bool> answer;
    QCoro::connect(nav.confirm(QStringLiteral("Abstimmung"), QStringLiteral("Senden?"),
                               QStringLiteral("JA"), QStringLiteral("NEIN")),
                   &nav, [&answer](bool yes) { answer = yes; });
    ASSERT_NE(nav.openDialog(), nullptr);
    QTest::keyClick(nav.openDialog(), Qt::Key_Escape);
    QTRY_VERIFY(answer.has_value());
    EXPECT_FALSE(*answer);
    QTRY_COMPARE(nav.openDialog(), nullptr);
}

TEST_F(NavigatorTest, MessageBarShowsTheNote) {
    nav.showMessageBar(QStringLiteral("Gespeichert"));
    EXPECT_TRUE(nav.messageBarVisible());
    EXPECT_EQ(nav.messageBarText(), QStringLiteral("Gespeichert"));
}

// A note with a button keeps it until pressed (the action runs once) or
// until the home screen is shown; a plain note has no button.
TEST_F(NavigatorTest, MessageBarButtonRunsItsActionOnceAndHomeEndsTheNote) {
    // Puts a page over the root so that the pop() further down is a return to the home screen.
    startPush(QStringLiteral("a"));
    int runs = 0;
    nav.showMessageBarWithButton(QStringLiteral("Hinweis"), QStringLiteral("Los"),
                                 [&runs] { ++runs; });
    ASSERT_TRUE(nav.messageBarButton()->isVisible());
    EXPECT_EQ(nav.messageBarButton()->text(), QStringLiteral("Los"));
    QTest::mouseClick(nav.messageBarButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(nav.messageBarVisible());

    nav.showMessageBarWithButton(QStringLiteral("Hinweis"), QStringLiteral("Los"),
                                 [&runs] { ++runs; });
    EXPECT_TRUE(nav.messageBarVisible());
    // Arriving at the root ends the note without running its action, so runs stays at 1 from the
    // earlier click.
    nav.pop();
    EXPECT_FALSE(nav.messageBarVisible());
    EXPECT_EQ(runs, 1);

    nav.showMessageBar(QStringLiteral("Gespeichert"));
    EXPECT_TRUE(nav.messageBarVisible());
    // The previous note had a button, so showing a plain one has to hide it again.
    EXPECT_FALSE(nav.messageBarButton()->isVisible());
}

// The way home asks each screen as its back button would; one that stays
// open ends the way there.
TEST_F(NavigatorTest, BackToHomeClosesScreensUntilOneStaysOpen) {
    const auto first = startPush(QStringLiteral("a"));
    const auto kept = startPush(QStringLiteral("b"), false);
    const auto last = startPush(QStringLiteral("c"));
    EXPECT_FALSE(nav.homeIsOnTop());
    // The stack is root, "a", "b" and "c", and only "b" refuses. "c" closes, "b" stays, and so "a"
    // beneath it is never reached. waitFor() keeps the event loop running until the walk has
    // ended.
    QCoro::waitFor(nav.backToHome());
    QTRY_VERIFY(last->resumed);
    EXPECT_FALSE(kept->resumed);
    EXPECT_EQ(nameOf(nav.top()), QStringLiteral("b"));

    // Takes "b" away without asking it, so the second walk finds only "a", which agrees, and
    // arrives at the root.
    nav.pop();
    QCoro::waitFor(nav.backToHome());
    QTRY_VERIFY(first->resumed);
    EXPECT_EQ(nameOf(nav.top()), QStringLiteral("root"));
    EXPECT_TRUE(nav.homeIsOnTop());
}

TEST_F(NavigatorTest, OnlyWebAndMailAddressesAreOpened) {
    const Status refused = nav.openUrl(QStringLiteral("file:///etc/passwd"));
    // Stops here on success, since the error text below only has meaning for a refused address.
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), QStringLiteral("Could not launch file:///etc/passwd"));
}

}  // namespace

// Work that waits for the window's first frame starts after the window has
// painted, not before it is shown, and at once once it has.
TEST(FirstFrameTest, WaitersResumeAfterTheFirstPaintOnly) {
    QWidget window;
    window.resize(200, 100);
    FirstFrame firstFrame;
    // Watching starts before the window is shown, so the first paint cannot be missed.
    firstFrame.watch(&window);
    int resumed = 0;
    // The captures live in this lambda object, not in the coroutine's frame. It stays in scope to
    // the end of the test and so outlives both waits.
    auto waitThenCount = [&firstFrame, &resumed]() -> QCoro::Task<> {
        co_await firstFrame.waitUntilDrawn();
        ++resumed;
    };
    auto early = waitThenCount();
    // Handles pending events while the window is still hidden: these must not be taken for a first
    // frame.
    QCoreApplication::processEvents();
    EXPECT_FALSE(firstFrame.drawn());
    EXPECT_EQ(resumed, 0);

    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&resumed] { return resumed == 1; }));
    EXPECT_TRUE(firstFrame.drawn());
    auto late = waitThenCount();
    // Checked without running the event loop: once a frame has been drawn the wait does not
    // suspend, so the count goes from 1 to 2 inside the call.
    EXPECT_EQ(resumed, 2);
}
