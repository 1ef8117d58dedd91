// The sign-in to an event with a participation code against the demo server:
// the check characters that enable the button, the voting list taking the
// sign-in's place, the server's refusals, Enter without the check, the way on
// without sign-in and the notice for an undecryptable deposited code.

#include "support/gui/event_pages_fixture.h"

#include "core/utils/checksum.h"
#include "ui/widgets/button_submit.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/text_field_widget.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using Access = EventRow::Access;

const QString kMeetingCode = QStringLiteral("JMTR-K4W4-5M95");

class EventLotPageTest : public EventPagesTest {
protected:
    // Taps the event's row of the list and waits for the sign-in screen.
    // The row is tapped once it is on screen, as the user sees it: a list
    // that redraws on the way back may have just built it.
    EventLotPage* tapRow(EventListPage* page, const QString& eventId) {
        EventRow* row = nullptr;
        const bool shown = waitFor([&row, page, eventId] {
            row = rowOf(page, eventId);
            return row != nullptr && row->isVisible() && !row->rect().isEmpty();
        });
        EXPECT_TRUE(shown) << eventId.toStdString();
        if (!shown) {
            return nullptr;
        }
        QTest::mouseClick(row, Qt::LeftButton);
        EXPECT_TRUE(waitFor([this] { return nav.top()->objectName() == u"EventLotPage"; }));
        return qobject_cast<EventLotPage*>(nav.top());
    }

    // The sign-in for the meeting as the event list opens it, above the list
    // of the club's events.
    EventLotPage* openMeetingFromList(const std::shared_ptr<ApiServer>& alpha,
                                      EventListPage*& list) {
        list = openList(alpha);
        if (list == nullptr) {
            return nullptr;
        }
        chooseGroup(list, kVerein);
        return tapRow(list, kMeeting);
    }

    // The sign-in screen as the home screen's code entry opens it: above the
    // home screen, with a controller of its own.
    EventLotPage* openFromHome(const std::shared_ptr<ApiServer>& server, const QString& eventId) {
        const std::optional<Group> group = server->getGroupById(eventId.section(u'/', 0, 0));
        EXPECT_TRUE(group);
        (void)QCoro::waitFor(server->eventsByGroup(nullptr, *group, true));
        const std::shared_ptr<VotingEvent> event = server->getEventById(*group, eventId);
        EXPECT_TRUE(event);
        nav.setRoot(new Page);
        (void)nav.push(std::make_shared<EventLotPageRequest>(server, event));
        EXPECT_EQ(nav.depth(), 2);
        return qobject_cast<EventLotPage*>(nav.top());
    }

    static void type(EventLotPage* page, const QString& keys) {
        QTest::keyClicks(page->codeField()->lineEdit(), keys);
    }

    static void clearField(EventLotPage* page) {
        QLineEdit* edit = page->codeField()->lineEdit();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_TRUE(page->controller()->lotCodeTextController.isEmpty());
    }

    // Whether the error bar came up with `text`.
    static bool showsError(EventLotPage* page, const QString& text) {
        return waitFor([page, text] {
            return page->errorBar()->isVisible() && page->errorBar()->message() == text;
        });
    }

    // The voting list replaces the event's votings by all of them (the list
    // answer carried the open ones) when it opens; the list's "laufende"
    // filter reads them, so the tests let it finish first. The placeholder
    // of a voting list that is not built yet fetches nothing.
    void waitForVotings(const std::shared_ptr<VotingEvent>& event) {
        if (qstrcmp(nav.top()->metaObject()->className(), "VotingListPage") != 0) {
            return;
        }
        EXPECT_TRUE(waitFor([event] {
            return std::any_of(event->votings.begin(), event->votings.end(),
                               [](const auto& voting) { return voting->status != u"open"; });
        }));
    }

    static bool busy(EventLotPage* page) { return page->controller()->serverResponse.busy; }

    // Sends a code of the right form that the server never issued; the
    // server's refusal shows in the sign-in's error bar. Yields the code.
    static QString submitUnknownCode(EventLotPage* page) {
        const QString body = QStringLiteral("AAAA-AAAA-AAA");
        const QString unknown = body + QString::number(crc32(body.toUtf8())).right(1);
        type(page, unknown);
        EXPECT_TRUE(page->submitButton()->isEnabled());
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        EXPECT_TRUE(
            showsError(page, QStringLiteral("[ERROR]: Server response: Unknown lot code (24)")))
            << page->errorBar()->message().toStdString();
        return unknown;
    }
};

TEST_F(EventLotPageTest, ValidCodeSignsInAndTheVotingListTakesItsPlace) {
    const auto alpha = server(QStringLiteral("alpha"));
    EventListPage* list = nullptr;
    EventLotPage* page = openMeetingFromList(alpha, list);
    ASSERT_NE(page, nullptr);
    QPointer<EventLotPage> signIn(page);
    EXPECT_EQ(page->controller(), list->controller());  // one controller for both screens

    TextFieldWidget* field = page->codeField();
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->lineEdit()->placeholderText(), QStringLiteral("####-####-####"));
    EXPECT_FALSE(page->submitButton()->isEnabled());
    EXPECT_EQ(page->wrongLotCodeNotice()->isVisible(), false);
    shot(QStringLiteral("event_lot_empty"));

    // The mask puts the separators in; the last character is the check digit.
    LogCapture log;
    type(page, QStringLiteral("JMTRK4W45M9"));
    EXPECT_EQ(field->text(), QStringLiteral("JMTR-K4W4-5M9"));
    EXPECT_FALSE(page->submitButton()->isEnabled());
    type(page, QStringLiteral("4"));
    EXPECT_EQ(field->text(), QStringLiteral("JMTR-K4W4-5M94"));
    EXPECT_FALSE(page->submitButton()->isEnabled());
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    type(page, QStringLiteral("5"));
    EXPECT_EQ(field->text(), kMeetingCode);
    EXPECT_TRUE(page->submitButton()->isEnabled());
    type(page, QStringLiteral("7"));  // beyond the mask: dropped
    EXPECT_EQ(field->text(), kMeetingCode);
    shot(QStringLiteral("event_lot_valid"));

    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return nav.top()->objectName() == u"VotingListPage"; }));
    EXPECT_EQ(nav.depth(), 2);  // the list and the votings: the sign-in is gone
    EXPECT_TRUE(waitFor([&signIn] { return signIn.isNull(); }));
    EXPECT_TRUE(wallet->accountForEvent(*alpha, kMeeting, true));
    EXPECT_FALSE(log.contains(kMeetingCode));
    EXPECT_FALSE(log.contains(QStringLiteral("K4W4")));

    waitForVotings(list->controller()->currentEvent);
    goBack();
    ASSERT_EQ(nav.top(), list);
    const EventRow* row = rowOf(list, kMeeting);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->access(), Access::valid);
    EXPECT_TRUE(row->titleLabel()->font().bold());
    EXPECT_EQ(row->openLabel()->text(), QStringLiteral("neu: 7 (von 7)"));
    EXPECT_TRUE(row->isHighlighted());
}

TEST_F(EventLotPageTest, RefusedCodesShowTheServersReasonAndEnterSkipsTheCheck) {
    const auto alpha = server(QStringLiteral("alpha"));
    EventLotPage* page = openFromHome(alpha, kMeeting);
    ASSERT_NE(page, nullptr);

    const QString unknown = submitUnknownCode(page);
    EXPECT_FALSE(busy(page));
    EXPECT_EQ(page->codeField()->text(), unknown);  // kept for correcting
    EXPECT_EQ(nav.top(), page);
    shot(QStringLiteral("event_lot_rejected"));

    // A wrong check digit keeps the button off, but Enter sends it anyway.
    clearField(page);
    type(page, QStringLiteral("JMTRK4W45M94"));
    EXPECT_FALSE(page->submitButton()->isEnabled());
    QTest::keyClick(page->codeField()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(showsError(
        page, QStringLiteral("[ERROR]: Server response: Lot code check digit wrong (21)")))
        << page->errorBar()->message().toStdString();
    EXPECT_FALSE(busy(page));
    EXPECT_EQ(nav.top(), page);

    // Enter with the right code signs in like the button.
    clearField(page);
    type(page, kMeetingCode);
    QTest::keyClick(page->codeField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return nav.top()->objectName() == u"VotingListPage"; }));
    EXPECT_EQ(nav.depth(), 2);  // home and the votings
}

// Opened from the event list, the sign-in shares the list's controller: the
// list hidden below redraws with it but must leave the error to the screen
// the user sees, and the code field keeps the controller's text when the
// screen opens again for an event with another mask.
TEST_F(EventLotPageTest, FromTheListTheSignInShowsItsErrorAndItsFieldMatchesTheController) {
    EventListPage* list = nullptr;
    EventLotPage* page = openMeetingFromList(server(QStringLiteral("alpha")), list);
    ASSERT_NE(page, nullptr);

    submitUnknownCode(page);
    EXPECT_FALSE(list->errorBar()->isVisible());

    goBack();
    ASSERT_EQ(nav.top(), list);
    EventLotPage* festival = tapRow(list, kFestival);
    ASSERT_NE(festival, nullptr);
    EXPECT_EQ(festival->codeField()->lineEdit()->placeholderText(), QStringLiteral("0000-0000-00"));
    EXPECT_EQ(festival->codeField()->text(), festival->controller()->lotCodeTextController);
    EXPECT_FALSE(festival->submitButton()->isEnabled());
}

TEST_F(EventLotPageTest, GoingOnWithoutSignInReturnsBelowTheSignIn) {
    const auto alpha = server(QStringLiteral("alpha"));
    EventListPage* list = openList(alpha);
    ASSERT_NE(list, nullptr);
    chooseGroup(list, kVerein);

    // Without a passing code the sign-in is closed on the way back.
    const std::shared_ptr<VotingEvent> meeting = rowOf(list, kMeeting)->event();
    EventLotPage* page = tapRow(list, kMeeting);
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->nextWithoutSignInButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return nav.top()->objectName() == u"VotingListPage"; }));
    EXPECT_EQ(nav.depth(), 3);
    waitForVotings(meeting);
    goBack();
    ASSERT_TRUE(waitFor([this, list] { return nav.top() == list; }));
    EXPECT_EQ(nav.depth(), 1);

    // With a passing code in the field the sign-in stays for it.
    page = tapRow(list, kMeeting);
    ASSERT_NE(page, nullptr);
    type(page, kMeetingCode);
    QTest::mouseClick(page->nextWithoutSignInButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return nav.top()->objectName() == u"VotingListPage"; }));
    waitForVotings(meeting);
    goBack();
    EXPECT_EQ(nav.top(), page);
    EXPECT_EQ(nav.depth(), 2);
}

TEST_F(EventLotPageTest, UndecryptableDepositedCodeShowsTheNoticeInsteadOfTheField) {
    const auto alpha = server(QStringLiteral("alpha"));
    redeem(alpha, QStringLiteral("verein"), kFestival, QStringLiteral("1203-6917-30"));
    addUndecryptableMarker(kRetreat);
    EventListPage* list = openList(alpha);
    ASSERT_NE(list, nullptr);
    chooseGroup(list, kVerein);
    setFilter(list->filterClosed(), true);

    EventLotPage* page = tapRow(list, kRetreat);
    ASSERT_NE(page, nullptr);
    QWidget* notice = page->wrongLotCodeNotice();
    EXPECT_TRUE(notice->isVisible());
    const QList<QLabel*> texts = notice->findChildren<QLabel*>();
    const auto hasText = [&texts](const QString& wanted) {
        return std::any_of(texts.begin(), texts.end(),
                           [&wanted](const QLabel* label) { return label->text() == wanted; });
    };
    EXPECT_TRUE(hasText(
        QStringLiteral("Teilnahmecodes für diese Abstimmung konnten nicht entschlüsselt werden")));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QLabel* label) {
        return label->text().startsWith(QStringLiteral("Der Veranstaltungsleiter hat Dir")) &&
               label->text().contains(QStringLiteral("\n\nLösungsvorschläge:\n\n- Wenn Du"));
    }));
    EXPECT_FALSE(page->codeField()->isVisible());
    EXPECT_FALSE(page->submitButton()->isVisible());
    EXPECT_TRUE(page->nextWithoutSignInButton()->isVisible());
    shot(QStringLiteral("event_lot_undecryptable"));

    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this, list] { return nav.top() == list; }));
    EXPECT_EQ(rowOf(list, kRetreat)->access(), Access::invalid);
    EXPECT_TRUE(rowOf(list, kRetreat)->isHighlighted());
}

}  // namespace
