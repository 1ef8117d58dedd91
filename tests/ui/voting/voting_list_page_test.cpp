// The voting list against the real demo server, through its real widgets:
// active and past votings, the voted mark after a ballot the server took,
// the ballot or the results opened by a tap, the event's details, an event
// without votings, a failed request, and the home screen asked to refresh
// its events when the list is left.

#include "support/gui/qtest_in_gtest.h"

#include "support/gui/demo_screens_fixture.h"

#include "controllers/home/index_controller.h"
#include "controllers/page_requests.h"
#include "controllers/voting/voting_controller.h"
#include "controllers/voting/voting_list_controller.h"
#include "support/gui/screenshot.h"
#include "ui/voting/voting_list_page.h"
#include "ui/voting/voting_result_page.h"
#include "ui/voting/voting_row.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/markdown_view.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/scroll_body.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString kPassword = QStringLiteral("Liste-2026!");
const QString kAlpha = QStringLiteral("alpha");
const QString kBeta = QStringLiteral("beta");
// An upper limit in milliseconds for one wait; qWaitFor returns as soon as its condition holds.
constexpr int kWait = 20000;

// The tests open a list with openList, let it fill with waitLoaded and then look controls up by
// object name. Those names, such as "activeCard" or "voting:" followed by the id, are thus a
// contract between the screen and these tests.
class VotingListPageTest : public DemoScreensTest {
protected:
    VotingListPageTest() : DemoScreensTest(QStringLiteral("Anna"), kPassword) {}

    void SetUp() override {
        // A fatal failure in the base SetUp only returns from that function; this macro makes it
        // end this one as well.
        ASSERT_NO_FATAL_FAILURE(DemoScreensTest::SetUp());
        // An empty page lies under the list, so that leaving the list has somewhere to go. The
        // stack is then back at depth 1.
        nav.setRoot(new Page);
    }

    // A fresh participation code of the event redeemed by the profile.
    std::shared_ptr<Account> redeem(const std::shared_ptr<ApiServer>& server, const QString& path,
                                    const std::shared_ptr<VotingEvent>& event) const {
        const QString code = demo.newLotCodes(path, event->id).value(0);
        // waitFor runs an event loop until the task is done, so the request is finished when the
        // next line reads its result.
        const CredentialResponse redeemed =
            QCoro::waitFor(wallet->requestCredentialsFromLot(event, code, server));
        // ASSERT macros work only in functions that return void, so a failure is merely recorded
        // here and the caller checks the account it gets.
        EXPECT_EQ(redeemed.keySubmitted, true);
        return redeemed.account;
    }

    // Lets deleted controls go, so that lookups find only the current ones.
    static void settle() {
        // processEvents alone does not carry out deleteLater for objects of the running loop
        // level. Sending the DeferredDelete events by hand does, and without it findChild could
        // still return a control that has been replaced.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Waits for the list's answer and the redraw that follows it.
    static void waitLoaded(VotingListPage* page) {
        ASSERT_TRUE(QTest::qWaitFor(
            [page] {
                return page->controller()->listLoaded && !page->controller()->serverResponse.busy;
            },
            kWait));
        // The order matters: the short wait lets the redraw happen, and only then can settle
        // remove the controls which that redraw replaced.
        QTest::qWait(20);
        settle();
    }

    // The task returned by push is dropped, as no test needs the screen's answer. The page is read
    // from the top of the stack straight after, before any wait. If another screen is there the
    // result is null, so callers check it before use.
    VotingListPage* openList(std::shared_ptr<Account> account, std::shared_ptr<ApiServer> server,
                             std::shared_ptr<VotingEvent> event) {
        (void)nav.push(std::make_shared<VotingListPageRequest>(
            std::move(account), std::move(server), std::move(event)));
        auto* page = qobject_cast<VotingListPage*>(nav.top());
        EXPECT_NE(page, nullptr);
        if (page != nullptr) {
            EXPECT_EQ(page->objectName(), QStringLiteral("VotingListPage"));
        }
        return page;
    }

    // Searches at any depth, so `within` may be a card or the whole page. A missing card gives a
    // missing row instead of a crash.
    static QWidget* row(QWidget* within, const QString& votingId) {
        return within == nullptr
                   ? nullptr
                   : within->findChild<QWidget*>(QStringLiteral("voting:") + votingId);
    }

    // Returns the ids in the order in which the card's children are found, and the tests compare
    // that order. mid(7) cuts off the seven characters of "voting:", so "voting:radweg" becomes
    // "radweg".
    static QStringList rowIds(QWidget* card) {
        QStringList ids;
        if (card == nullptr) {
            return ids;
        }
        for (QWidget* each : card->findChildren<QWidget*>()) {
            if (each->objectName().startsWith(QStringLiteral("voting:"))) {
                ids << each->objectName().mid(7);
            }
        }
        return ids;
    }

    // False covers a missing row as well as a missing child.
    static bool has(QWidget* row, const char* name) {
        return row != nullptr && row->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr;
    }

    // What the row draws: its title, whether bold, and its other lines.
    static VotingRow::Look look(QWidget* row) {
        // With a widget of another class the failure is recorded and an empty look returned, so
        // the test can go on to its other checks.
        auto* drawn = qobject_cast<VotingRow*>(row);
        EXPECT_NE(drawn, nullptr);
        return drawn ? drawn->look() : VotingRow::Look{};
    }

    // A missing label and an empty one both give an empty string.
    static QString labelText(QWidget* within, const char* name) {
        auto* label = within ? within->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QString();
    }

    // What a screen reader says for the control.
    static QString spoken(QWidget* control) {
        // Qt keeps and owns the accessible interface, so it is only read here and not deleted.
        QAccessibleInterface* element =
            control ? QAccessible::queryAccessibleInterface(control) : nullptr;
        return element ? element->text(QAccessible::Name) : QString();
    }

    void tap(VotingListPage* page, QWidget* target) {
        ASSERT_NE(target, nullptr);
        // The row may lie outside the visible part of a long list, so it is scrolled into view
        // before the click. The click lands near the row's upper left corner, at (40, 10) in the
        // row's own coordinates.
        page->body()->ensureWidgetVisible(target);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    }

    // Waits until the screen named `name` is on top.
    bool onTop(const QString& name) {
        return QTest::qWaitFor(
            [&] { return nav.top() != nullptr && nav.top()->objectName() == name; }, kWait);
    }

    // Members are initialised after the base class, so `demo` already exists when its server list
    // file is asked for, and the variable is in place before SetUp runs.
    ScopedEnv serverList{"TRELVO_SERVER_LIST", demo.serverListFile().toUtf8()};
};

// Follows one event from the first empty screen to a sent ballot, a refresh and the screens opened
// by a tap. The steps build on each other: the voted mark needs the ballot, and the comparisons of
// rows need the widgets found before the refresh.
TEST_F(VotingListPageTest, ActiveAndPastVotingsVotedMarkAndWhatATapOpens) {
    const std::shared_ptr<ApiServer> beta = server(kBeta);
    const std::shared_ptr<VotingEvent> budget =
        listedEvent(beta, QStringLiteral("stadt"), QStringLiteral("stadt/haushalt"));
    ASSERT_TRUE(budget);
    const std::shared_ptr<Account> account = redeem(beta, kBeta, budget);
    ASSERT_TRUE(account);

    VotingListPage* page = openList(account, beta, budget);
    ASSERT_NE(page, nullptr);
    // Before the answer: the information card alone, no notice yet.
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("infoWidget")), nullptr);
    // Has to be checked before waitLoaded, since nothing after openList has let the server's
    // answer arrive yet.
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("activeCard")), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("noItemsCard")), nullptr);
    QStringList barTexts;
    for (QLabel* label : page->appBar()->findChildren<QLabel*>()) {
        barTexts << label->text();
    }
    EXPECT_TRUE(barTexts.contains(QStringLiteral("Bürgerhaushalt 2025")));
    waitLoaded(page);

    auto* active = page->findChild<QWidget*>(QStringLiteral("activeCard"));
    auto* past = page->findChild<QWidget*>(QStringLiteral("pastCard"));
    ASSERT_NE(active, nullptr);
    ASSERT_NE(past, nullptr);
    EXPECT_EQ(labelText(active, "headlineActive"), QStringLiteral("Aktive Abstimmungen"));
    EXPECT_EQ(labelText(past, "headlinePast"), QStringLiteral("Beendete Abstimmungen"));
    EXPECT_TRUE(active->findChild<QLabel*>(QStringLiteral("headlineActive"))->font().bold());
    EXPECT_FALSE(past->findChild<QLabel*>(QStringLiteral("headlinePast"))->font().bold());
    // The lists are compared with their order, so a change in how the rows are sorted fails here
    // as well.
    EXPECT_EQ(rowIds(active),
              (QStringList{QStringLiteral("vorschlaege"), QStringLiteral("radweg")}));
    EXPECT_EQ(rowIds(past),
              (QStringList{QStringLiteral("vorjahr"), QStringLiteral("spielgeraete")}));
    for (const QString& id : rowIds(active)) {
        SCOPED_TRACE(id.toStdString());
        QWidget* open = row(active, id);
        auto* ballot = open->findChild<QLabel*>(QStringLiteral("ballotIcon"));
        ASSERT_NE(ballot, nullptr);
        // Green goes with an account that can still vote. The test without an account finds the
        // same icon on its active rows, but not green.
        EXPECT_TRUE(ballot->property("green").toBool());
        EXPECT_EQ(spoken(ballot), QStringLiteral("Abstimmung offen"));
        EXPECT_TRUE(look(open).bold);
        EXPECT_FALSE(has(open, "votedMark"));
    }
    for (const QString& id : rowIds(past)) {
        SCOPED_TRACE(id.toStdString());
        QWidget* finished = row(past, id);
        EXPECT_FALSE(has(finished, "ballotIcon"));
        EXPECT_FALSE(look(finished).bold);
        auto* symbol = finished->findChild<QLabel*>(QStringLiteral("statusSymbol"));
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->property("symbol").toString(), QStringLiteral("bar_chart_outlined"));
        EXPECT_EQ(spoken(symbol), QStringLiteral("Abstimmung beendet, Ergebnis liegt vor"));
    }
    saveScreenshot(&nav, QStringLiteral("voting_list"));

    // A ballot the server took shows as the voted mark after the next refresh.
    std::shared_ptr<Voting> lane;
    // The votings are taken from the event passed to the list and are read only after it has
    // loaded. The ballot then works on the same objects that the list shows.
    for (const auto& each : budget->votings) {
        if (each->id == u"radweg") {
            lane = each;
        }
    }
    ASSERT_TRUE(lane);
    // A controller of its own, built with the registry's context but not put into the registry, so
    // that a ballot can be sent without opening its screen.
    VotingController ballot{ControllerRegistry::instance().context()};
    ballot.initController(beta, account, lane, budget);
    ballot.setVotingValued(*lane->options.front(), 1);
    // Sent without a screen: on the ballot screen, success would close it.
    Interaction::setCurrent(nullptr);
    // The result is kept in a variable so that the navigator is set again before the ASSERT below
    // can leave the test.
    const bool sent = QCoro::waitFor(ballot.sendVotes());
    Interaction::setCurrent(&nav);
    ASSERT_TRUE(sent);
    ASSERT_EQ(nav.top(), page);
    bool stored = false;
    // Asks the demo server for the ballots it holds, so the check does not rest on what the client
    // believes it has sent.
    for (const Value& each : demo.ballots(kBeta)) {
        stored = stored || toQString(each["voting_id"]) == u"radweg";
    }
    EXPECT_TRUE(stored);
    // The refresh brings the same votings: the rows stay and take on what
    // changed, the voted mark.
    const QPointer<QWidget> laneRow = row(active, QStringLiteral("radweg"));
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    waitLoaded(page);
    // Compares pointers: the card itself has to survive the refresh, not just be replaced by an
    // equal one.
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("activeCard")), active);
    // The QPointer becomes null when its widget is deleted, so a rebuilt row cannot pass by chance
    // at the same address.
    EXPECT_EQ(row(active, QStringLiteral("radweg")), laneRow.data());
    EXPECT_TRUE(has(row(active, QStringLiteral("radweg")), "votedMark"));
    EXPECT_EQ(spoken(row(active, QStringLiteral("radweg"))
                         ->findChild<QWidget*>(QStringLiteral("votedMark"))),
              QStringLiteral("Abgestimmt"));
    // The row says it after its title; one not sent says its title alone.
    EXPECT_TRUE(spoken(row(active, QStringLiteral("radweg")))
                    .startsWith(QStringLiteral("Neuer Radweg, Stimmzettel angenommen am ")));
    // The spoken name of a row without a ballot must equal its title exactly, which rules out a
    // trailing comma or an empty addition.
    EXPECT_EQ(spoken(row(active, QStringLiteral("vorschlaege"))),
              look(row(active, QStringLiteral("vorschlaege"))).title);
    EXPECT_FALSE(has(row(active, QStringLiteral("vorschlaege")), "votedMark"));
    EXPECT_EQ(rowIds(active).size(), 2);  // refilled, not appended

    // An open voting opens the ballot; back on the list, its row (the same
    // one, not a new one) is highlighted.
    const QPointer<QWidget> proposals = row(active, QStringLiteral("vorschlaege"));
    tap(page, proposals);
    ASSERT_TRUE(onTop(QStringLiteral("VotingPage")));
    // Returns by code instead of the back button; the highlight must be there however the ballot
    // was left.
    nav.pop();
    ASSERT_TRUE(onTop(QStringLiteral("VotingListPage")));
    QTest::qWait(20);
    settle();
    EXPECT_EQ(row(page, QStringLiteral("vorschlaege")), proposals.data());
    EXPECT_TRUE(row(page, QStringLiteral("vorschlaege"))->property("highlighted").toBool());
    EXPECT_FALSE(row(page, QStringLiteral("radweg"))->property("highlighted").toBool());

    // A finished one opens its results.
    tap(page, row(page, QStringLiteral("spielgeraete")));
    ASSERT_TRUE(onTop(QStringLiteral("VotingResultPage")));
    auto* results = qobject_cast<VotingResultPage*>(nav.top());
    ASSERT_NE(results, nullptr);
    // The right screen alone is not enough: it has to show the voting that was tapped.
    EXPECT_EQ(results->controller()->voting->id, QStringLiteral("spielgeraete"));
    nav.pop();
    ASSERT_TRUE(onTop(QStringLiteral("VotingListPage")));
}

TEST_F(VotingListPageTest, DetailsOpenTheMarkdownViewAndLeavingRefreshesTheHomeEvents) {
    // The root page here is a plain Page, so the home screen's controller is put into the registry
    // by hand for the list to find when it is left.
    auto* index = ControllerRegistry::instance().put(
        std::make_unique<IndexController>(ControllerRegistry::instance().context()));
    int homeRedraws = 0;
    // Counts the controller's change signals, which stand in for redraws of a home screen that is
    // not there.
    QObject::connect(index, &IndexController::changed, index, [&homeRedraws] { ++homeRedraws; });

    const std::shared_ptr<ApiServer> beta = server(kBeta);
    const std::shared_ptr<VotingEvent> budget =
        listedEvent(beta, QStringLiteral("stadt"), QStringLiteral("stadt/haushalt"));
    ASSERT_TRUE(budget);
    // Details and the way back need no participation, so the list is opened without an account.
    VotingListPage* page = openList(nullptr, beta, budget);
    ASSERT_NE(page, nullptr);
    waitLoaded(page);

    auto* info = page->findChild<QWidget*>(QStringLiteral("infoWidget"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(labelText(info, "infoTitle"), QStringLiteral("Bürgerhaushalt 2025"));
    EXPECT_EQ(labelText(info, "infoShortDescription"),
              QStringLiteral("Vorschläge für den Bürgerhaushalt"));
    auto* details = info->findChild<QPushButton*>(QStringLiteral("detailsButton"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->text(), QStringLiteral("Details"));
    QTest::mouseClick(details, Qt::LeftButton);
    ASSERT_TRUE(onTop(QStringLiteral("MarkdownView")));
    auto* view = nav.top()->findChild<MarkdownView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->appBar()->findChild<QLabel*>()->text(), QStringLiteral("Bürgerhaushalt 2025"));
    // The tag in the text shows that the description's markup has been converted and not passed
    // through as typed.
    EXPECT_TRUE(view->content()->text().contains(QStringLiteral("<strong>100.000 €</strong>")));
    QTest::qWait(20);
    saveScreenshot(&nav, QStringLiteral("voting_info_details"));
    nav.pop();
    ASSERT_TRUE(onTop(QStringLiteral("VotingListPage")));

    // Leaving by the back button asks the home screen for its events again.
    EXPECT_EQ(homeRedraws, 0);
    // Clicks the real back button, since the refresh belongs to leaving the list that way. The
    // count was still 0 just before, so loading the list and opening the details had not caused
    // it.
    QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return nav.depth() == 1; }, kWait));
    // Only more than zero is asked for, because one refresh may signal several changes, such as
    // its start and its end.
    EXPECT_GT(homeRedraws, 0);
    // Waits for the refresh to end, so that its request is not still running when the test is torn
    // down.
    EXPECT_TRUE(QTest::qWaitFor([index] { return !index->loadingEvents; }, kWait));
}

// One list after another at the same server: first a mixed event without an account, then an event
// with nothing to list, and last the same empty list after a failed request.
TEST_F(VotingListPageTest, WithoutAccountClosedIdleEmptyAndFailed) {
    const std::shared_ptr<ApiServer> alpha = server(kAlpha);
    const std::shared_ptr<VotingEvent> meeting =
        listedEvent(alpha, QStringLiteral("verein"), QStringLiteral("verein/mv2025"));
    ASSERT_TRUE(meeting);
    VotingListPage* page = openList(nullptr, alpha, meeting);
    ASSERT_NE(page, nullptr);
    waitLoaded(page);

    auto* active = page->findChild<QWidget*>(QStringLiteral("activeCard"));
    auto* past = page->findChild<QWidget*>(QStringLiteral("pastCard"));
    ASSERT_NE(active, nullptr);
    ASSERT_NE(past, nullptr);
    EXPECT_EQ(rowIds(active).size(), 7);
    EXPECT_FALSE(rowIds(active).contains(QStringLiteral("ehrenamt")));  // idle: not listed
    EXPECT_FALSE(rowIds(past).contains(QStringLiteral("ehrenamt")));
    for (const QString& id : rowIds(active)) {
        auto* ballot = row(active, id)->findChild<QLabel*>(QStringLiteral("ballotIcon"));
        ASSERT_NE(ballot, nullptr);
        // The icon is present because the voting is open, but without an account there is no
        // ballot to cast and it is not green.
        EXPECT_FALSE(ballot->property("green").toBool()) << id.toStdString();
    }
    // Closed: listed as past, without the chart symbol; finished: with it.
    QWidget* closed = row(past, QStringLiteral("kassenpruefung"));
    // Fatal, because the two checks below expect something to be absent and would also pass for a
    // row that does not exist.
    ASSERT_NE(closed, nullptr);
    EXPECT_FALSE(has(closed, "statusSymbol"));
    EXPECT_FALSE(has(closed, "votedMark"));
    EXPECT_TRUE(has(row(past, QStringLiteral("entlastung")), "statusSymbol"));
    // Having no chart symbol does not change the tap: a closed voting still opens the result
    // screen.
    tap(page, closed);
    ASSERT_TRUE(onTop(QStringLiteral("VotingResultPage")));
    nav.pop();
    ASSERT_TRUE(onTop(QStringLiteral("VotingListPage")));

    // An event whose only voting is idle: the notice card. (One list screen
    // at a time: the registry holds one list controller.)
    nav.pop();
    const std::shared_ptr<VotingEvent> retreat =
        listedEvent(alpha, QStringLiteral("verein"), QStringLiteral("verein/klausur"));
    ASSERT_TRUE(retreat);
    VotingListPage* empty = openList(nullptr, alpha, retreat);
    ASSERT_NE(empty, nullptr);
    waitLoaded(empty);
    // Looks everything up anew on each call, so it can be used again after the refresh below has
    // redrawn the page. It also demands that the active card is gone.
    const auto noticeShown = [empty] {
        auto* notice = empty->findChild<QWidget*>(QStringLiteral("noItemsCard"));
        QStringList texts;
        for (QLabel* label : notice ? notice->findChildren<QLabel*>() : QList<QLabel*>()) {
            texts << label->text();
        }
        return notice != nullptr && notice->findChild<QWidget*>(QStringLiteral("noItemsIcon")) &&
               texts.contains(QStringLiteral("Zur Zeit sind keine Abstimmungen vorhanden")) &&
               empty->findChild<QWidget*>(QStringLiteral("activeCard")) == nullptr;
    };
    EXPECT_TRUE(noticeShown());
    // An empty list is a valid answer and not an error, which sets it apart from the failed
    // request further down that shows the same notice.
    EXPECT_FALSE(empty->controller()->errorMessage.has_value());
    // No description: the information card has no "Details".
    EXPECT_EQ(empty->findChild<QPushButton*>(QStringLiteral("detailsButton")), nullptr);
    saveScreenshot(&nav, QStringLiteral("voting_list_empty"));

    // A failed request: the error bar, and the notice again.
    ASSERT_TRUE(demo.injectFault({QStringLiteral("http-500"), QStringLiteral("/alpha"),
                                  QStringLiteral("voting-list-request")}));
    // The fault is set before the click, so the request sent by this refresh is the one that meets
    // it.
    QTest::mouseClick(empty->refreshButton(), Qt::LeftButton);
    waitLoaded(empty);
    EXPECT_TRUE(empty->controller()->errorMessage.has_value());
    auto* bar = empty->findChild<ErrorMessageSnackBar*>();
    ASSERT_NE(bar, nullptr);
    // The bar is already there as a child before it can be seen, so its visibility is waited for
    // separately.
    EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); }, kWait));
    EXPECT_FALSE(bar->message().isEmpty());
    EXPECT_TRUE(noticeShown());
}

}  // namespace
