/*
 * Checks when the error bar comes up, how long it stays, what it says, and what its two buttons
 * do. A test hands an error to the bar and then lets the event loop run, because the bar decides
 * about showing itself in a later step. Whether an error is new depends on the id of its response,
 * not on its text. The bar gets a short duration of 150 ms, and waits for it to disappear are
 * polled with a generous limit. The last test calls the controller's choice of clipboard text
 * directly, without a bar.
 */
#include "ui/widgets/error_message_snack_bar.h"

#include "controllers/error_bar/error_message_snack_bar_controller.h"
#include "ui/widgets/button_sub.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// No body and an empty body are different inputs here: the default is nullopt, while an empty
// QString gives a body that is present but empty.
ServerResponse failed(const QString& error, std::optional<QString> body = std::nullopt) {
    ServerResponse response;
    response.body = std::move(body);
    response.setErrorMessage(error);
    return response;
}

class ErrorMessageSnackBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Theme::apply(*qobject_cast<QApplication*>(qApp)); }

    void SetUp() override {
        screen_.resize(600, 400);
        screen_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen_));
        // Owned by screen_, which is its parent, so it is never deleted by hand.
        bar_ = new ErrorMessageSnackBar(&screen_, 150ms);
    }

    // The screen redraws with its current error; the bar's show step follows.
    void redraw(std::optional<ServerResponse> response, std::optional<ErrorMessage> message = {},
                std::function<void()> onClose = {}) {
        bar_->setError(std::move(response), std::move(message), std::move(onClose));
        // Without this the bar would not have reached its show step when the test looks at it.
        QCoreApplication::processEvents();
    }

    QWidget screen_;
    ErrorMessageSnackBar* bar_ = nullptr;
};

TEST_F(ErrorMessageSnackBarTest, ShownOncePerResponseIdForItsTime) {
    QSignalSpy shown(bar_, &ErrorMessageSnackBar::barShown);
    ServerResponse response = failed(QStringLiteral("Zeitüberschreitung"));

    // The same response keeps its id across redraws, so three builds must lead to one showing.
    for (int build = 0; build < 3; ++build) {
        redraw(response);
    }
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(bar_->isVisible());
    EXPECT_EQ(bar_->message(), QStringLiteral("[ERROR]: Zeitüberschreitung"));
    // The bar's geometry is relative to the screen, so the two edges compare directly; for a
    // height of 400 both are 399.
    EXPECT_EQ(bar_->geometry().bottom(), screen_.rect().bottom());
    EXPECT_EQ(bar_->width(), screen_.width());

    // 3000 is only the upper limit; the wait ends as soon as the bar is hidden.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !bar_->isVisible(); }, 3000));
    // Once its time is up, an error already shown must not return just because the screen redraws.
    redraw(response);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(bar_->isVisible());

    // The same request failing again carries a new id.
    response.setErrorMessage(QStringLiteral("Zeitüberschreitung"));
    // The text is unchanged, so a bar that compared messages would stay hidden here.
    redraw(response);
    EXPECT_EQ(shown.count(), 2);
    EXPECT_TRUE(bar_->isVisible());
}

// Two screens on one controller, the first hidden under the second, as when
// a screen is pushed over another that shares its controller: whichever
// redraws first, the bar comes up on the visible screen.
TEST_F(ErrorMessageSnackBarTest, HiddenScreenLeavesTheShowingToTheVisibleOne) {
    for (const bool hiddenFirst : {true, false}) {
        SCOPED_TRACE(hiddenFirst ? "hidden screen redraws first" : "visible screen redraws first");
        // Never shown. It takes its bar with it at the end of the round.
        QWidget hiddenScreen;
        hiddenScreen.resize(600, 400);
        auto* hiddenBar = new ErrorMessageSnackBar(&hiddenScreen, 150ms);
        QSignalSpy shownHidden(hiddenBar, &ErrorMessageSnackBar::barShown);
        QSignalSpy shownVisible(bar_, &ErrorMessageSnackBar::barShown);

        // Made anew in each round, because the id from the first round has already been shown.
        const ServerResponse response = failed(QStringLiteral("Teilnahmecode ungültig"));
        // Both errors are set before events are processed once, so both bars are waiting at the
        // same time. Using redraw() would let the first bar finish before the second one knew of
        // the error.
        if (hiddenFirst) {
            hiddenBar->setError(response);
            bar_->setError(response);
        } else {
            bar_->setError(response);
            hiddenBar->setError(response);
        }
        QCoreApplication::processEvents();

        EXPECT_EQ(shownHidden.count(), 0);
        EXPECT_EQ(shownVisible.count(), 1);
        EXPECT_TRUE(bar_->isVisible());
        EXPECT_EQ(bar_->message(), QStringLiteral("[ERROR]: Teilnahmecode ungültig"));
        // Takes the bar down so that the next round cannot pass on a bar left over from this one.
        bar_->hide();
    }
}

// The message must not go away while the user is on it (reading it, or
// about to copy it); it goes once the focus has left and its time has passed.
TEST_F(ErrorMessageSnackBarTest, StaysWhileTheFocusIsOnIt) {
    // A widget has keyboard focus only while its window is active; otherwise setFocus is merely
    // remembered.
    screen_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen_));
    redraw(failed(QStringLiteral("x")));
    ASSERT_TRUE(bar_->isVisible());
    bar_->closeButton()->setFocus();
    // Several times its duration and reading time.
    QTest::qWait(1500);
    EXPECT_TRUE(bar_->isVisible());

    screen_.setFocus();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !bar_->isVisible(); }, 3000));
}

TEST_F(ErrorMessageSnackBarTest, NothingToShowWithoutError) {
    QSignalSpy shown(bar_, &ErrorMessageSnackBar::barShown);
    // Three ways of having no error: no response at all, a response that is still busy, and a busy
    // response wrapped in an ErrorMessage.
    redraw(std::nullopt);
    redraw(ServerResponse::busyResponse());
    redraw(std::nullopt, ErrorMessage(ServerResponse::busyResponse()));
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(bar_->isVisible());
}

TEST_F(ErrorMessageSnackBarTest, ErrorMessageShowsReasonAndCode) {
    ServerResponse response = failed(QStringLiteral("rejected"));
    response.rejectionCode = 17;
    response.rejectionReason = QStringLiteral("Teilnahmecode ungültig");
    // With an ErrorMessage given, the reason and code 17 replace the plain form, which would read
    // [ERROR]: rejected.
    redraw(response, ErrorMessage(response));
    EXPECT_TRUE(bar_->isVisible());
    EXPECT_EQ(bar_->message(), QStringLiteral("Teilnahmecode ungültig (Code: 17)"));
}

TEST_F(ErrorMessageSnackBarTest, CopyPutsRawAnswerOnClipboardAndCloseRunsCallback) {
    // Differs from the displayed message, so the clipboard check can tell the raw answer from the
    // text on the bar.
    const QString raw = QStringLiteral("Status: failed\nReason: kaputt\n");
    int closed = 0;
    redraw(failed(QStringLiteral("kaputt"), raw), std::nullopt, [&closed] { ++closed; });
    ASSERT_TRUE(bar_->isVisible());

    // The clipboard outlives a test, so old content must not satisfy the check.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(bar_->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), raw);

    QTest::mouseClick(bar_->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(bar_->isVisible());
    // Counts over both clicks, so copying must not run the callback as well.
    EXPECT_EQ(closed, 1);
}

TEST(ErrorMessageSnackBarControllerTest, ClipboardTextFallsBackToTheDisplayedMessage) {
    const ServerResponse withBody = failed(QStringLiteral("a"), QStringLiteral("raw answer"));
    const ServerResponse withoutBody = failed(QStringLiteral("b"));
    // Built from a response without a body and then given its own, so the expected text can come
    // only from the error message.
    ErrorMessage ownBody(withoutBody);
    ownBody.body = QStringLiteral("kept answer");
    struct Case {
        const char* name;
        std::optional<ServerResponse> response;
        std::optional<ErrorMessage> message;
        QString expected;
    };
    // The order of choice is the error message's body, then the response's body, then the
    // displayed text. The first case supplies both bodies to show which one wins, and the last has
    // a body that is present but empty.
    const Case cases[] = {
        {"body kept in the error message", withBody, ownBody, QStringLiteral("kept answer")},
        {"body of the response", withBody, std::nullopt, QStringLiteral("raw answer")},
        {"no body anywhere: the displayed message", withoutBody, ErrorMessage(withoutBody),
         QStringLiteral("[ERROR]: b")},
        {"empty body counts as none", failed(QStringLiteral("c"), QString()), std::nullopt,
         QStringLiteral("[ERROR]: c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorMessageSnackBarController::clipboardText(c.response, c.message), c.expected);
    }
}

}  // namespace
