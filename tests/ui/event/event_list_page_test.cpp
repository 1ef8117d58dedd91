// The event list against the demo server: the group drop-down and its
// restored choice, the three filters, the rows' access marks and counts.

#include "support/gui/event_pages_fixture.h"

#include "core/services/main_controller.h"
#include "core/storage/user_box.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/read_more_text.h"
#include "ui/widgets/text_field_widget.h"

#include <QLineEdit>

namespace {

using Access = EventRow::Access;

// Drives the event list as a user would and reads the result back from its widgets. A test opens
// the list for a server, chooses a group, which requests that group's events, and then sets
// filters or taps rows. Accounts in the profile decide a row's mark and whether it counts as new
// votings, so the first test prepares them before opening the page. Rows can be rebuilt, so they
// are mostly looked up again by event id instead of being held across a change.
class EventListPageTest : public EventPagesTest {};

TEST_F(EventListPageTest, FiltersDecideTheRowsOfTheGroup) {
    const auto alpha = server(QStringLiteral("alpha"));
    // The redeemed code gives the festival a valid account, while the marker leaves the retreat
    // with an entry that cannot be read. The meeting gets neither, so each kind of access appears
    // once in the group.
    redeem(alpha, QStringLiteral("verein"), kFestival, QStringLiteral("1203-6917-30"));
    addUndecryptableMarker(kRetreat);

    EventListPage* page = openList(alpha);
    ASSERT_NE(page, nullptr);
    chooseGroup(page, kVerein);

    // Festival and meeting have open votings, the retreat none; the profile
    // holds a valid account for the festival and a marker for the retreat.
    struct Case {
        bool open, closed, withCode;
        QStringList rows;
    };
    // Open and closed each add their events, and the code filter then narrows that sum to events
    // with an entry in the profile. Open with code therefore drops the meeting and leaves the
    // festival, while closed with code keeps the retreat although its entry is invalid. With
    // neither open nor closed set, the code filter has nothing to narrow and the list is empty.
    const Case cases[] = {
        {true, false, false, {kMeeting, kFestival}},
        {false, true, false, {kRetreat}},
        {true, true, false, {kMeeting, kFestival, kRetreat}},
        {false, false, false, {}},
        {false, false, true, {}},
        {true, false, true, {kFestival}},
        {false, true, true, {kRetreat}},
        {true, true, true, {kFestival, kRetreat}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(QStringLiteral("open %1, closed %2, with code %3")
                         .arg(each.open)
                         .arg(each.closed)
                         .arg(each.withCode)
                         .toStdString());
        // Setting the three filters each round makes a case independent of the one before; the
        // rows are compared only after the last one is set.
        setFilter(page->filterOpen(), each.open);
        setFilter(page->filterClosed(), each.closed);
        setFilter(page->filterWithLotCode(), each.withCode);
        EXPECT_EQ(rowIds(page), each.rows);
        EXPECT_EQ(page->emptyNotice() != nullptr, each.rows.isEmpty());
        if (each.open && each.closed && !each.withCode) {
            shot(QStringLiteral("event_list"));
        }
        if (each.open && !each.closed && each.withCode) {
            shot(QStringLiteral("event_list_filtered"));
        }
    }

    // Every row with its mark and counts.
    setFilter(page->filterOpen(), true);
    setFilter(page->filterClosed(), true);
    // The last case left this filter on, which hides the meeting. Off again, it brings back the
    // three rows checked below.
    setFilter(page->filterWithLotCode(), false);
    struct Row {
        QString id;
        Access access;
        bool boldTitle;
        QString open;
        bool boldOpen;
        QString finished;
    };
    // An entry of either kind makes the title bold, but only a valid account switches the count
    // from open votings to new ones out of the open total. The count is bold only while something
    // new is left, so the retreat has a bold title beside a plain count.
    const Row rows[] = {
        {kMeeting, Access::none, false, QStringLiteral("offen: 7"), false,
         QStringLiteral("beendet: 3")},
        {kFestival, Access::valid, true, QStringLiteral("neu: 1 (von 1)"), true,
         QStringLiteral("beendet: 1")},
        {kRetreat, Access::invalid, true, QStringLiteral("offen: 0"), false,
         QStringLiteral("beendet: 0")},
    };
    for (const Row& each : rows) {
        SCOPED_TRACE(each.id.toStdString());
        const EventRow* row = rowOf(page, each.id);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(waitFor([row] { return row->isVisible(); }));
        EXPECT_EQ(row->access(), each.access);
        EXPECT_EQ(row->titleLabel()->font().bold(), each.boldTitle);
        EXPECT_EQ(row->openLabel()->text(), each.open);
        EXPECT_EQ(row->openLabel()->font().bold(), each.boldOpen);
        EXPECT_EQ(row->finishedLabel()->text(), each.finished);
        EXPECT_FALSE(row->isHighlighted());
    }

    // A voted open voting no longer counts as new; the total stays.
    const std::shared_ptr<Account> festival =
        page->controller()->accountForEvent(*rowOf(page, kFestival)->event());
    ASSERT_TRUE(festival);
    // The account is changed in place through the shared pointer, and updateMe makes the list show
    // it. One open voting less the one now voted on gives 0 new of 1.
    festival->votings << QStringLiteral("programm");
    page->controller()->updateMe();
    EXPECT_EQ(rowOf(page, kFestival)->openLabel()->text(), QStringLiteral("neu: 0 (von 1)"));
    EXPECT_FALSE(rowOf(page, kFestival)->openLabel()->font().bold());

    // The group's icon tells both kinds of accounts apart from none.
    QComboBox* box = page->groupBox();
    using Kind = EventController::GroupAccounts;
    // The valid festival account and the unreadable retreat entry both belong to this group, so
    // its icon stands for both kinds.
    EXPECT_EQ(box->itemData(box->findText(kVerein), EventListPage::groupAccountsRole).toInt(),
              int(Kind::both));
    EXPECT_EQ(box->itemData(box->findText(kJugend), EventListPage::groupAccountsRole).toInt(),
              int(Kind::none));

    // Refreshing keeps group, filters and rows.
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    // Checked right after the click, before the event loop can deliver the answer; later the page
    // might no longer be busy.
    EXPECT_TRUE(page->loader()->isBusy());
    ASSERT_TRUE(waitFor([page] { return !page->controller()->serverResponse.busy; }));
    EXPECT_EQ(box->currentText(), kVerein);
    EXPECT_EQ(rowIds(page), (QStringList{kMeeting, kFestival, kRetreat}));
}

// Typing on the sign-in screen above changes the shared controller; the rows
// below stay as they are. Rows that are rebuilt (a tap, a filter) keep an
// expanded description while their event stays listed.
TEST_F(EventListPageTest, RowsAreKeptWhileTheirEventsStayAndKeepTheirExpandedText) {
    const auto alpha = server(QStringLiteral("alpha"));
    EventListPage* page = openList(alpha);
    ASSERT_NE(page, nullptr);
    chooseGroup(page, kVerein);
    setFilter(page->filterClosed(), true);
    // Looks the row up on each call, because a rebuild would leave a kept pointer stale. A missing
    // row or one without a description counts as not expanded.
    const auto expanded = [page](const QString& id) {
        const EventRow* row = rowOf(page, id);
        return row != nullptr && row->description() != nullptr &&
               !row->description()->isCollapsed();
    };
    EventRow* meeting = rowOf(page, kMeeting);
    ASSERT_TRUE(meeting && meeting->description());
    meeting->description()->toggle();
    ASSERT_TRUE(expanded(kMeeting));

    QTest::mouseClick(rowOf(page, kFestival), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(waitFor([this] { return nav.top()->objectName() == u"EventLotPage"; }));
    auto* signIn = qobject_cast<EventLotPage*>(nav.top());
    ASSERT_NE(signIn, nullptr);
    // Taken after the tap, which may itself rebuild the rows. The list holds pointers, so the
    // later comparison demands the very same widgets and not merely the same events.
    const QList<EventRow*> before = page->rows();
    QTest::keyClicks(signIn->codeField()->lineEdit(), QStringLiteral("1203"));
    // Compared with the field's own text instead of the typed digits, so the check holds even if
    // the field formats its input.
    EXPECT_EQ(page->controller()->lotCodeTextController, signIn->codeField()->text());
    EXPECT_EQ(page->rows(), before);

    goBack();
    ASSERT_EQ(nav.top(), page);
    EXPECT_TRUE(rowOf(page, kFestival)->isHighlighted());
    EXPECT_TRUE(expanded(kMeeting));

    setFilter(page->filterClosed(), false);  // the retreat leaves, the meeting stays
    EXPECT_EQ(rowIds(page), (QStringList{kMeeting, kFestival}));
    EXPECT_TRUE(expanded(kMeeting));

    // The closed filter is already off, so this empties the list. The expanded state is dropped
    // with the event and must not return when the meeting is listed again.
    setFilter(page->filterOpen(), false);  // the meeting leaves ...
    setFilter(page->filterOpen(), true);   // ... and comes back as new
    EXPECT_FALSE(expanded(kMeeting));
}

TEST_F(EventListPageTest, GroupIsRestoredPerServer) {
    const auto alpha = server(QStringLiteral("alpha"));
    const auto beta = server(QStringLiteral("beta"));

    // Nothing chosen yet: an empty entry before the groups, no events asked
    // for, and the notice.
    const int listRequestsBefore = int(demo.log().count(QStringLiteral("event-list-request")));
    // The request count was taken before this call, so the comparison below covers the opening of
    // the page.
    EventListPage* page = openList(alpha);
    ASSERT_NE(page, nullptr);
    QComboBox* box = page->groupBox();
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), QString());
    EXPECT_EQ(box->itemText(1), kVerein);
    EXPECT_EQ(box->itemText(2), kJugend);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_TRUE(page->rows().isEmpty());
    ASSERT_NE(page->emptyNotice(), nullptr);
    EXPECT_TRUE(page->emptyNotice()->isVisible());
    EXPECT_EQ(int(demo.log().count(QStringLiteral("event-list-request"))), listRequestsBefore);
    shot(QStringLiteral("event_list_empty_group"));

    chooseGroup(page, kJugend);
    EXPECT_EQ(box->count(), 2);  // the empty entry is gone once a group is chosen
    setFilter(page->filterClosed(), true);
    // The camp shows up only with the closed filter on, which matters for the alpha case further
    // down.
    EXPECT_EQ(rowIds(page), QStringList{QStringLiteral("jugend/zeltlager")});

    page = openList(beta);
    ASSERT_NE(page, nullptr);
    chooseGroup(page, QStringLiteral("Bürgerforum Stadt"));

    struct Case {
        std::shared_ptr<ApiServer> server;
        QString group;
        QStringList rows;  // with the default filter: running events only
    };
    // Reopening restores the group but not the filters: the closed filter set on alpha is gone, so
    // its youth group lists nothing, while beta's running event appears.
    const Case cases[] = {
        {alpha, kJugend, {}},
        {beta, QStringLiteral("Bürgerforum Stadt"), {QStringLiteral("stadt/haushalt")}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.server->url.toStdString());
        page = openList(each.server);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->groupBox()->currentText(), each.group);
        // With a restored group there is no empty entry, so the box holds exactly the server's
        // groups.
        EXPECT_EQ(page->groupBox()->count(), int(each.server->groups.size()));
        EXPECT_EQ(rowIds(page), each.rows);
    }
    // What is stored is the group's id under the server's address, not the name shown in the box.
    EXPECT_EQ(home.controller->userBox->getLastGroupIdByServer(alpha->url),
              QStringLiteral("jugend"));
}

TEST_F(EventListPageTest, FailedEventRequestShowsItsErrorAndTheNotice) {
    const auto alpha = server(QStringLiteral("alpha"));
    EventListPage* page = openList(alpha);
    ASSERT_NE(page, nullptr);
    // Injected after the page is open, because opening without a chosen group sends no event
    // request; the choice of the group below is what meets the fault.
    ASSERT_TRUE(demo.injectFault({.kind = QStringLiteral("failure-notice"),
                                  .path = QStringLiteral("/alpha"),
                                  .messageType = QStringLiteral("event-list-request")}));
    chooseGroup(page, kVerein);
    const std::optional<QString> error = page->controller()->serverResponse.errorMessage();
    ASSERT_TRUE(error);
    EXPECT_TRUE(waitFor([page] { return page->errorBar()->isVisible(); }));
    EXPECT_EQ(page->errorBar()->message(), *error);
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_NE(page->emptyNotice(), nullptr);

    // The next try (the refresh) gets the events again.
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([page] { return !page->controller()->serverResponse.busy; }));
    EXPECT_FALSE(page->controller()->serverResponse.errorMessage());
    // The fault hit one request only, so the refresh succeeds. The retreat is missing because the
    // default filter shows running events.
    EXPECT_EQ(rowIds(page), (QStringList{kMeeting, QStringLiteral("verein/sommerfest")}));
}

}  // namespace
