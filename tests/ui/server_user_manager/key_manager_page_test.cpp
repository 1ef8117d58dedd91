// The verification screen in the window, against the demo server's
// verification service, with a fake browser window: the run from the
// registration screen to the success card and a new home screen, the info
// box for every state, cancelling and starting again, the error row of a
// refused key submission, and the back action.

#include "ui/server_user_manager/key_manager_page.h"

#include "support/gui/verification_screens_fixture.h"
#include "ui/server_user_manager/server_user_manager_page.h"
#include "ui/widgets/error_message_snack_bar.h"

#include <QToolButton>

namespace {

// The tests drive the screen from outside: open it on the fixture's navigator, click buttons by
// their text, play the login at the address the controller offers, and wait until shownInfo()
// names the expected card. page() looks at the top of the navigator anew on each call, so it is
// null while another screen is on top, and controller() may be used only while page() is not null.
// The state behind the cards lives in the controller, and two tests set it directly and call
// updateMe() instead of going through a run.
class VerificationScreen : public VerificationScreensTest {
protected:
    [[nodiscard]] KeyManagerPage* page() const { return qobject_cast<KeyManagerPage*>(nav.top()); }
    [[nodiscard]] KeyManagerPageController* controller() const { return page()->controller(); }

    // A failed ASSERT here leaves only this helper; the test goes on. The waits for a card that
    // follow can cope with that, because shows() accepts a missing page.
    void openFor(const std::shared_ptr<ApiServer>& server) {
        open<KeyManagerPageRequest>(server);
        ASSERT_TRUE(waitFor([this] { return page() != nullptr && page()->isVisible(); }));
    }

    // Polled while screens change, so a moment without this page on top counts as "not shown"
    // instead of crashing.
    [[nodiscard]] bool shows(const QString& card) const {
        return page() != nullptr && page()->shownInfo() == card;
    }

    void click(const QString& text) const {
        QPushButton* found = button(text);
        ASSERT_NE(found, nullptr) << text.toStdString();
        QTest::mouseClick(found, Qt::LeftButton);
    }

    // The window opened last. Null means that none was opened or that the last one is already
    // gone, which lets a test wait for its destruction.
    [[nodiscard]] FakeBrowserWindow* window() const {
        return nav.windows.empty() ? nullptr : nav.windows.back().data();
    }
};

TEST_F(VerificationScreen, FromTheRegistrationScreenToTheSuccessCardAndANewHome) {
    const std::shared_ptr<ApiServer> alpha = server(QStringLiteral("alpha"));
    open<ServerUserManagerPageRequest>(alpha);
    ASSERT_TRUE(waitFor([this] { return qobject_cast<ServerUserManagerPage*>(nav.top()); }));
    click(QStringLiteral("Identitätsprüfung starten"));
    ASSERT_TRUE(waitFor([this] { return page() != nullptr; }));
    // Home, registration screen and verification screen: the new screen lies on top of the
    // registration screen and does not replace it.
    EXPECT_EQ(nav.depth(), 3);

    // Right after it opens: the window card, and no embedded view here.
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("openWindowCard")); }));
    EXPECT_TRUE(KeyManagerPageController::useExternalWebView);
    EXPECT_EQ(page()->shownButtons(), QStringList{QStringLiteral("Fenster öffnen")});
    saveScreenshot(&nav, QStringLiteral("verification_open_window"));
    // Kept before the click, because it is used twice: the window must have been given exactly
    // this address, and the login is played at the same one.
    const QString loginUrl = controller()->urlToOpen;
    click(QStringLiteral("Fenster öffnen"));
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->openedUrls, QStringList{loginUrl});
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("verifyingCard")); }));
    saveScreenshot(&nav, QStringLiteral("verification_running"));

    logInAt(loginUrl, QStringLiteral("anna"));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("identityCreated")); }));
    // The request to close is counted at once, but the window may go later, so its end is waited
    // for separately.
    EXPECT_EQ(nav.closeRequests, 1);
    EXPECT_TRUE(waitFor([this] { return window() == nullptr; }));
    saveScreenshot(&nav, QStringLiteral("verification_done"));
    const std::shared_ptr<Wallet> stored = storedWallet();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->walletAccount->userId, QStringLiteral("anna-2026"));

    click(QStringLiteral("OK, verstanden"));
    // Depth 1 alone would also hold if the old home screen had merely come back. Only the
    // destroyed firstHome shows that a new one took its place.
    ASSERT_TRUE(waitFor([&] { return nav.depth() == 1 && firstHome.isNull(); }));
    EXPECT_EQ(nav.top()->objectName(), QStringLiteral("IndexPage"));
}

TEST_F(VerificationScreen, TheInfoBoxShowsTheFirstCardWhoseTestApplies) {
    openFor(server(QStringLiteral("alpha")));
    // The rows below write the controller's state by hand, so the screen's own start has to have
    // reached its resting point first.
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("openWindowCard")); }));
    KeyData known;
    known.participantId = QStringLiteral("anna-2026");
    known.profileId = QStringLiteral("1");
    // The buttons common to the error rows of the table. A redirect adds one more behind them,
    // known key data adds three.
    const QStringList errorRow = {QStringLiteral("Zurück"),
                                  QStringLiteral("Verifizierung erneut starten"),
                                  QStringLiteral("Check Status")};
    // The flags and the status are the input of a row; card and buttons are what the page has to
    // show for it. An empty card means that the info box shows nothing.
    struct Row {
        const char* name;
        RegStatus status;
        bool showWebView;
        bool waiting;
        bool withRedirect;
        bool withKeyData;
        QString card;
        QStringList buttons;
    };
    // Some rows set several conditions at once to pin down which one wins. Finish and registerKeys
    // are tested with waiting set and still show their own card, while error with waiting set
    // shows the window card, even with a redirect and key data present.
    const std::vector<Row> rows = {
        {"web page has the room", RegStatus::startLogin, true, false, false, false, {}, {}},
        {"finish",
         RegStatus::finish,
         true,
         true,
         false,
         false,
         QStringLiteral("identityCreated"),
         {QStringLiteral("OK, verstanden")}},
        {"registerKeys",
         RegStatus::registerKeys,
         false,
         true,
         false,
         false,
         QStringLiteral("registerKeysCard"),
         {QStringLiteral("Abbrechen")}},
        {"waiting for the click, even in error",
         RegStatus::error,
         true,
         true,
         true,
         true,
         QStringLiteral("openWindowCard"),
         {QStringLiteral("Fenster öffnen")}},
        {"error", RegStatus::error, false, false, false, false, QStringLiteral("errorCard"),
         errorRow},
        {"error with redirect", RegStatus::error, false, false, true, false,
         QStringLiteral("errorCard"), errorRow + QStringList{QStringLiteral("Go")}},
        {"error with keyData", RegStatus::error, false, false, false, true,
         QStringLiteral("errorCard"),
         errorRow + QStringList{QStringLiteral("Logout"), QStringLiteral("Register"),
                                QStringLiteral("Renewal")}},
        {"canceled",
         RegStatus::canceled,
         false,
         false,
         false,
         false,
         QStringLiteral("canceledCard"),
         {QStringLiteral("Zurück"), QStringLiteral("Verifizierung erneut starten")}},
        {"otherwise",
         RegStatus::startLogin,
         false,
         false,
         false,
         false,
         QStringLiteral("verifyingCard"),
         {QStringLiteral("Verifizierungsvorgang abbrechen")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row writes all five inputs, so nothing is carried over from the row before it.
        KeyManagerPageController& c = *controller();
        c.regStatus = row.status;
        c.showWebView = row.showWebView;
        c.setWaitingForOpenWindowClick(row.waiting);
        c.redirect =
            row.withRedirect ? std::optional<QString>(c.apiServer->keyManager) : std::nullopt;
        c.keyData = row.withKeyData ? std::optional<KeyData>(known) : std::nullopt;
        // The expectations follow without a wait, so updateMe() has to bring card and buttons up
        // to date before it returns.
        c.updateMe();
        EXPECT_EQ(page()->shownInfo(), row.card);
        // The lists are compared with their order, so a button that moves fails the row too.
        EXPECT_EQ(page()->shownButtons(), row.buttons);
    }
    // The last row left no web view and no redirect, so this gives the error card with key data:
    // six buttons, without "Go".
    controller()->regStatus = RegStatus::error;
    controller()->setWaitingForOpenWindowClick(false);
    controller()->keyData = known;
    controller()->updateMe();
    saveScreenshot(&nav, QStringLiteral("verification_error"));
}

TEST_F(VerificationScreen, ARefusedKeySubmissionShowsTheErrorRowWithTheParticipantsButtons) {
    // Set before the screen opens, so that it is in place when the keys are sent. It names the key
    // submission only, so the start and the login before it still work.
    ASSERT_TRUE(demo.injectFault({.kind = QStringLiteral("failure-notice"),
                                  .path = QStringLiteral("/alpha"),
                                  .messageType = QStringLiteral("key-submission")}));
    openFor(server(QStringLiteral("alpha")));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("openWindowCard")); }));
    const QString loginUrl = controller()->urlToOpen;
    click(QStringLiteral("Fenster öffnen"));
    logInAt(loginUrl, QStringLiteral("anna"));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("errorCard")); }));
    // The participant is known from the login, hence the last three buttons. There is no redirect,
    // hence no "Go".
    EXPECT_EQ(page()->shownButtons(),
              (QStringList{QStringLiteral("Zurück"), QStringLiteral("Verifizierung erneut starten"),
                           QStringLiteral("Check Status"), QStringLiteral("Logout"),
                           QStringLiteral("Register"), QStringLiteral("Renewal")}));
    ASSERT_TRUE(waitFor([this] { return page()->errorBar()->isVisible(); }));
    EXPECT_TRUE(page()->errorBar()->message().contains(QStringLiteral("versagt")));
    // The login did yield a participant, but with the keys refused the id must not end up in the
    // profile.
    EXPECT_FALSE(wallet->walletAccount->userId);

    // Starting again begins with a clean state: the window card.
    click(QStringLiteral("Verifizierung erneut starten"));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("openWindowCard")); }));
    // Key data left over from the failed run would bring its three buttons back with the next
    // error.
    EXPECT_FALSE(controller()->keyData);
}

TEST_F(VerificationScreen, CancellingClosesTheWindowAndZurueckLeadsHome) {
    openFor(server(QStringLiteral("alpha")));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("openWindowCard")); }));
    click(QStringLiteral("Fenster öffnen"));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("verifyingCard")); }));
    ASSERT_NE(window(), nullptr);
    // Holds on to this very window, since window() only tells about the last entry of the list.
    const QPointer<FakeBrowserWindow> opened = window();
    click(QStringLiteral("Verifizierungsvorgang abbrechen"));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("canceledCard")); }));
    EXPECT_EQ(nav.closeRequests, 1);
    ASSERT_TRUE(waitFor([&] { return opened.isNull(); }));
    saveScreenshot(&nav, QStringLiteral("verification_canceled"));

    click(QStringLiteral("Zurück"));
    ASSERT_TRUE(waitFor([&] { return nav.depth() == 1 && firstHome.isNull(); }));
}

TEST_F(VerificationScreen, BackLeavesTheScreenExceptAfterSuccessWhereItLeadsToANewHome) {
    openFor(server(QStringLiteral("alpha")));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("openWindowCard")); }));
    click(QStringLiteral("Fenster öffnen"));
    const QPointer<FakeBrowserWindow> opened = window();
    QTest::mouseClick(page()->appBar()->backButton(), Qt::LeftButton);
    // Back: the window goes, the home screen under it stays.
    ASSERT_TRUE(waitFor([this] { return nav.depth() == 1; }));
    // The counterpart to the other ways out: leaving before success keeps the old home screen, as
    // nothing in the profile has changed.
    EXPECT_FALSE(firstHome.isNull());
    ASSERT_TRUE(waitFor([&] { return opened.isNull(); }));

    openFor(server(QStringLiteral("alpha")));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("openWindowCard")); }));
    // Success is set by hand here; what counts is only how the back button reacts to the finish
    // state.
    controller()->regStatus = RegStatus::finish;
    controller()->updateMe();
    QTest::mouseClick(page()->appBar()->backButton(), Qt::LeftButton);
    // firstHome was still alive after the first visit, so it can only have been replaced by this
    // second way back.
    ASSERT_TRUE(waitFor([&] { return nav.depth() == 1 && firstHome.isNull(); }));
    EXPECT_EQ(nav.top()->objectName(), QStringLiteral("IndexPage"));
}

}  // namespace
