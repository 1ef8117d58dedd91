// Every main screen as a screen reader meets it, against the real demo
// server: each shown control that a user can focus or press has a name and
// a role that says what it does. The vote buttons say their vote, the result
// bars their count, the busy cover asks to wait and the error bar is an
// alert named by its message. Screens are driven through the same press
// actions a screen reader uses.

#include "support/gui/event_pages_fixture.h"

#include "controllers/home/index_controller.h"
#include "core/services/controller_registry.h"
#include "support/gui/accessible_tree.h"
#include "ui/home/index_page.h"
#include "ui/shell/accessible_widgets.h"
#include "ui/voting/vote_controls/vote_popup_page.h"
#include "ui/voting/voting_list_page.h"
#include "ui/voting/voting_page.h"
#include "ui/voting/voting_result_page.h"
#include "ui/widgets/error_message_snack_bar.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <vector>

namespace {

// Upper limit in milliseconds; the waits return as soon as their condition holds, so a generous
// value costs time only on failure.
constexpr int kWait = 20000;
// At namespace scope because the tables in the tests below store references to these strings, not
// copies.
const QString kAlpha = QStringLiteral("alpha");
const QString kBeta = QStringLiteral("beta");

// Lets pending redraws, deletions and the pop-up's fade run.
void settle() {
    // Runs the event loop for a quarter of a second. Delays injected into the server have to be
    // longer than this if a busy state is to be inspected.
    QTest::qWait(250);
    // Objects given to deleteLater() may still wait for an outer event loop. Delivering their
    // events here keeps closed pages out of the tree that is read next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Fails the test for each control of the window a screen reader could not
// announce; hands back the tree for further checks.
AccessibleTree announced(QWidget* window, const QString& state) {
    // The tree is read only once the window has come to rest, so half-removed pages do not show up
    // as faults.
    settle();
    AccessibleTree tree(window);
    const QStringList faults = tree.faults();
    // An expectation, not an assertion: the test goes on and reports the faults of the later
    // screens too.
    EXPECT_TRUE(faults.isEmpty()) << state.toStdString() << ":\n"
                                  << faults.join(u'\n').toStdString();
    // An empty tree has no faults either, so without this check a blank window would pass.
    EXPECT_FALSE(tree.controls().empty()) << state.toStdString();
    return tree;
}

// The shown control of that name and role.
QAccessibleInterface* control(const AccessibleTree& tree, const QString& name,
                              QAccessible::Role role = QAccessible::Button) {
    // A name alone is not enough: after a vote, the indicator and the chosen radio button carry
    // the same text. The first element with the wanted role wins.
    for (QAccessibleInterface* element : tree.named(name)) {
        if (element->role() == role) {
            return element;
        }
    }
    // Records the failure without ending the test. Callers get null, which press() turns into a
    // second failure instead of a crash.
    ADD_FAILURE() << "no " << AccessibleTree::roleName(role).toStdString() << " '"
                  << name.toStdString() << "'";
    return nullptr;
}

// Presses the control as a screen reader does: through its press action.
void press(QAccessibleInterface* element) {
    // A fatal assertion in a helper leaves only the helper; the calling test continues with the
    // control unpressed and fails at its next wait or check.
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->actionInterface(), nullptr);
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// A first start: no profile yet.
class AccessibilityFirstStart : public DemoScreensTest {
protected:
    // Static functions are hidden, not overridden, so the base version has to be called by name.
    // The accessible descriptions are installed before a test builds its pages.
    static void SetUpTestSuite() {
        DemoScreensTest::SetUpTestSuite();
        AccessibleWidgets::install();
    }

    // The base class, and with it the demo server, is complete when these members are initialised,
    // so both paths are available. They are set before SetUp() runs.
    ScopedEnv serverList{"TRELVO_SERVER_LIST", demo.serverListFile().toUtf8()};
    ScopedEnv updates{"TRELVO_UPDATE_URL", demo.updateUrl().toUtf8()};
};

TEST_F(AccessibilityFirstStart, HomeAndProfileScreens) {
    nav.setRoot(PageFactory::instance().build(std::make_shared<IndexPageRequest>()));
    auto* page = qobject_cast<IndexPage*>(nav.top());
    ASSERT_NE(page, nullptr);
    // Checking earlier would describe a home screen that is still loading.
    QTRY_VERIFY(page->controller()->ready);
    announced(&nav, QStringLiteral("home, first start"));

    // Screens that can be opened without a profile. The text names the screen in failure messages.
    const struct {
        std::shared_ptr<PageRequest> request;
        const char* state;
    } screens[] = {
        {std::make_shared<CreateWalletPageRequest>(), "new profile"},
        {std::make_shared<ImportWalletPageRequest>(), "profile import"},
        {std::make_shared<ApiServerPageRequest>(), "server list"},
        {std::make_shared<AboutPageRequest>(), "about"},
        {std::make_shared<AppUpdatePageRequest>(), "program update"},
    };
    for (const auto& screen : screens) {
        (void)nav.push(screen.request);
        // The screen is left through its own back control, so the loop also proves that "Zurück"
        // exists and works on it.
        const AccessibleTree tree = announced(&nav, QString::fromLatin1(screen.state));
        press(control(tree, QStringLiteral("Zurück")));
        // Back at depth 1 before the next push; otherwise the pages would pile up and the depth
        // check would lose its meaning.
        ASSERT_TRUE(QTest::qWaitFor([this] { return nav.depth() == 1; }, kWait)) << screen.state;
    }

    // The unlock screen of a stored profile: the password's eye says what it does.
    auto stored = newUnlockedWallet(QStringLiteral("Bernd"), QStringLiteral("Bernd-2026!"));
    // The profile is created unlocked, made the current one and then locked, which is the state
    // the unlock screen expects.
    ASSERT_TRUE(home.controller->onWalletDecrypted(stored));
    QCoro::waitFor(home.controller->lockWallet());
    (void)nav.push(std::make_shared<DecryptWalletPageRequest>(stored));
    // Read again after the press below, because the control changes its name.
    AccessibleTree tree = announced(&nav, QStringLiteral("unlock"));
    press(control(tree, QStringLiteral("Passwort anzeigen")));
    tree = announced(&nav, QStringLiteral("unlock, password shown"));
    // The name tells what the next press will do, so it flips from "anzeigen" to "verbergen" once
    // the password is readable.
    EXPECT_NE(control(tree, QStringLiteral("Passwort verbergen")), nullptr);
}

// Adds to the event pages fixture what these tests share: taking part in an event, opening its
// voting list and going back to a known page.
class AccessibilityTest : public EventPagesTest {
protected:
    static void SetUpTestSuite() {
        EventPagesTest::SetUpTestSuite();
        AccessibleWidgets::install();
    }

    void SetUp() override {
        // A fatal failure in the base SetUp() would only end that function. The wrapper passes it
        // on, so the root page is not set on a broken fixture.
        ASSERT_NO_FATAL_FAILURE(EventPagesTest::SetUp());
        // An empty page at the bottom: the screens under test are pushed at depth 2 and can be
        // popped without emptying the window.
        nav.setRoot(new Page);
    }

    // What a voting page needs to open. A missing account marks a participation that failed, which
    // is why callers assert on it first.
    struct Participation {
        std::shared_ptr<ApiServer> server;
        std::shared_ptr<VotingEvent> event;
        std::shared_ptr<Account> account;
    };

    // A fresh code of the event redeemed by the profile.
    Participation participate(const QString& path, const QString& groupId,
                              const QString& eventId) const {
        // Starts with the server only. If the event is not listed, the result goes back without an
        // account and the caller's assertion stops the test.
        Participation p{server(path), nullptr, nullptr};
        p.event = listedEvent(p.server, groupId, eventId);
        if (!p.event) {
            return p;
        }
        // Takes the first of the new codes, or an empty string if the server gave none.
        const QString code = demo.newLotCodes(path, eventId).value(0);
        // Runs the event loop until the coroutine has its answer, so the helper can be used like
        // an ordinary function.
        const CredentialResponse redeemed =
            QCoro::waitFor(wallet->requestCredentialsFromLot(p.event, code, p.server));
        EXPECT_EQ(redeemed.keySubmitted, true) << eventId.toStdString();
        p.account = redeemed.account;
        return p;
    }

    // The event's voting list, loaded.
    VotingListPage* openVotings(const Participation& p) {
        (void)nav.push(std::make_shared<VotingListPageRequest>(p.account, p.server, p.event));
        auto* page = qobject_cast<VotingListPage*>(nav.top());
        EXPECT_NE(page, nullptr);
        if (page != nullptr) {
            // Both conditions are needed: the list may be loaded while a request is still running,
            // and then the busy cover would be part of the tree.
            EXPECT_TRUE(waitFor([page] {
                return page->controller()->listLoaded && !page->controller()->serverResponse.busy;
            }));
        }
        return page;
    }

    // Compares the pointer without using the page behind it. With root, list and ballot open, one
    // pop reaches the list. If the page is not on the stack, the loop ends at the root, without a
    // failure of its own.
    void backTo(Page* page) {
        while (nav.top() != page && nav.depth() > 1) {
            nav.pop();
            ASSERT_TRUE(waitFor([this, page] { return nav.top() == page || nav.depth() == 1; }));
        }
    }
};

TEST_F(AccessibilityTest, HomeEventListSignInAndDetails) {
    // Replaces the empty root from SetUp() with the real home page.
    nav.setRoot(PageFactory::instance().build(std::make_shared<IndexPageRequest>()));
    auto* home = qobject_cast<IndexPage*>(nav.top());
    ASSERT_NE(home, nullptr);
    QTRY_VERIFY(home->controller()->ready);
    AccessibleTree tree = announced(&nav, QStringLiteral("home, unlocked"));
    // The code field is a text input, so the default button role would not find it.
    EXPECT_NE(control(tree, QStringLiteral("Teilnahmecode"), QAccessible::EditableText), nullptr);
    EXPECT_NE(control(tree, QStringLiteral("Menü")), nullptr);

    const std::shared_ptr<ApiServer> alpha = server(kAlpha);
    EventListPage* events = openList(alpha);
    ASSERT_NE(events, nullptr);
    // The helper asserts inside; the wrapper ends this test as well if the group cannot be chosen.
    ASSERT_NO_FATAL_FAILURE(chooseGroup(events, kVerein));
    tree = announced(&nav, QStringLiteral("event list"));
    // The rows are buttons named by the event they open.
    EXPECT_NE(control(tree, QStringLiteral("Mitgliederversammlung 2025")), nullptr);
    EXPECT_NE(control(tree, QStringLiteral("Aktualisieren")), nullptr);

    (void)nav.push(std::make_shared<ServerUserManagerPageRequest>(alpha));
    announced(&nav, QStringLiteral("registration"));
    nav.pop();

    // The sign-in page takes the event object itself, so it is fetched from the server's list
    // first.
    const std::shared_ptr<VotingEvent> festival =
        listedEvent(alpha, QStringLiteral("verein"), kFestival);
    ASSERT_TRUE(festival);
    (void)nav.push(std::make_shared<EventLotPageRequest>(alpha, festival));
    announced(&nav, QStringLiteral("sign-in with a code"));
    nav.pop();

    // The voting list needs an account, hence a redeemed code instead of the bare event used for
    // sign-in.
    const Participation budget =
        participate(kBeta, QStringLiteral("stadt"), QStringLiteral("stadt/haushalt"));
    ASSERT_TRUE(budget.account);
    VotingListPage* list = openVotings(budget);
    ASSERT_NE(list, nullptr);
    tree = announced(&nav, QStringLiteral("voting list"));
    press(control(tree, QStringLiteral("Details")));
    // Any page other than the list will do here; the check that follows is about its controls, not
    // its class.
    ASSERT_TRUE(waitFor([this, list] { return nav.top() != list; }));
    announced(&nav, QStringLiteral("details"));
    backTo(list);

    // A row of the list opens its voting when pressed.
    tree = announced(&nav, QStringLiteral("voting list again"));
    press(control(tree, QStringLiteral("Neuer Radweg")));
    ASSERT_TRUE(waitFor([this] { return qobject_cast<VotingPage*>(nav.top()) != nullptr; }));
}

TEST_F(AccessibilityTest, EveryVotingOfTheDemoData) {
    // The path refers to the constants above. Group and event are the ids that participate() looks
    // up.
    const struct {
        const QString& path;
        const char* group;
        const char* event;
    } events[] = {
        {kAlpha, "verein", "verein/mv2025"},  {kAlpha, "verein", "verein/sommerfest"},
        {kAlpha, "verein", "verein/klausur"}, {kAlpha, "jugend", "jugend/zeltlager"},
        {kBeta, "stadt", "stadt/haushalt"},
    };
    // Collects the types of the votings that were opened as a ballot; together with the result
    // count it shows afterwards that the loops covered enough.
    QSet<QString> ballots;
    int results = 0;
    for (const auto& each : events) {
        // Adds the event's id to the failures reported within this round.
        SCOPED_TRACE(each.event);
        const Participation p = participate(each.path, QString::fromLatin1(each.group),
                                            QString::fromLatin1(each.event));
        ASSERT_TRUE(p.account);
        VotingListPage* list = openVotings(p);
        ASSERT_NE(list, nullptr);
        announced(&nav, QStringLiteral("voting list ") + QString::fromLatin1(each.event));
        for (const std::shared_ptr<Voting>& voting : p.event->votings) {
            const QString state = voting->id + u' ' + voting->type;
            // The status decides which page fits: an open voting gets its ballot, a closed or
            // finished one its result. Other states are skipped and count for neither total.
            if (voting->status == QStringLiteral("open")) {
                (void)nav.push(
                    std::make_shared<VotingPageRequest>(p.server, p.account, voting, p.event));
                ballots.insert(voting->type);
            } else if (voting->status == QStringLiteral("closed") ||
                       voting->status == QStringLiteral("finished")) {
                (void)nav.push(std::make_shared<VotingResultPageRequest>(voting, p.event));
                ++results;
            } else {
                continue;
            }
            // If the push had not opened a page, the list would be checked a second time and the
            // voting would pass unseen.
            ASSERT_NE(nav.top(), list) << state.toStdString();
            announced(&nav, state);
            ASSERT_NO_FATAL_FAILURE(backTo(list));
        }
        // Removes the list as well, so the next event starts again from the empty root.
        nav.pop();
    }
    // The demo data has a ballot of every type.
    for (const char* type : {"yes-no-rating", "single-choice", "multiple-choice-2",
                             "multiple-choice-all", "consensus-3", "consensus-5", "consensus-10"}) {
        // Only open votings were recorded, so a type that exists solely as a result makes this
        // fail.
        EXPECT_TRUE(ballots.contains(QString::fromLatin1(type))) << type;
    }
    // Guards against a run in which the result branch was hardly used and therefore found nothing.
    EXPECT_GE(results, 7);
}

TEST_F(AccessibilityTest, VoteButtonsSayTheirVoteAndThePopUpToo) {
    const Participation meeting =
        participate(kAlpha, QStringLiteral("verein"), QStringLiteral("verein/mv2025"));
    ASSERT_TRUE(meeting.account);
    VotingListPage* list = openVotings(meeting);
    ASSERT_NE(list, nullptr);
    // Finds a voting of the redeemed event by its id; an unknown id gives an empty pointer.
    const auto voting = [&meeting](const QString& id) {
        for (const auto& each : meeting.event->votings) {
            if (each->id == id) {
                return each;
            }
        }
        return std::shared_ptr<Voting>();
    };

    // Yes/no: the row's buttons are radio buttons named by their vote and
    // the option, the chosen one checked; the indicator says the choice so far.
    const QString clause = QStringLiteral("Neufassung von § 4");
    // Builds the full name of a control: "Ja" becomes "Ja, Neufassung von § 4".
    const auto withClause = [&clause](const char* vote) {
        return QString::fromUtf8(vote) + QStringLiteral(", ") + clause;
    };
    (void)nav.push(std::make_shared<VotingPageRequest>(
        meeting.server, meeting.account, voting(QStringLiteral("satzung")), meeting.event));
    AccessibleTree tree = announced(&nav, QStringLiteral("yes/no ballot"));
    // Compares the complete list, so order and number count too: a fourth radio button would fail.
    EXPECT_EQ(tree.names(QAccessible::RadioButton),
              (QStringList{withClause("Ja"), withClause("Nein"), withClause("Enthaltung")}));
    // The indicator is plain text on this ballot. On the consensus ballot below it is a button,
    // because it opens the pop-up.
    EXPECT_NE(control(tree, withClause("Noch keine Wahl"), QAccessible::StaticText), nullptr);
    press(control(tree, withClause("Nein"), QAccessible::RadioButton));
    tree = announced(&nav, QStringLiteral("yes/no ballot, voted"));
    // The role matters here: the pressed radio button has the same name, and only the static text
    // proves that the indicator followed the vote.
    EXPECT_NE(control(tree, withClause("Nein"), QAccessible::StaticText), nullptr);
    for (const char* vote : {"Ja", "Nein", "Enthaltung"}) {
        QAccessibleInterface* button = control(tree, withClause(vote), QAccessible::RadioButton);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->state().checkable) << vote;
        // Exactly one of the three is checked. The QByteArray compares the characters; two plain
        // char pointers would compare addresses.
        EXPECT_EQ(button->state().checked, QByteArray(vote) == "Nein") << vote;
    }
    backTo(list);

    // The ten-step scale: the rows, the indicator that opens the pop-up, the
    // pop-up's keys; a key pressed there becomes the option's vote. No two
    // controls of the ballot share a name.
    (void)nav.push(std::make_shared<VotingPageRequest>(
        meeting.server, meeting.account, voting(QStringLiteral("ort")), meeting.event));
    // Remembered so that the test can tell later that closing the pop-up led back to this very
    // page.
    auto* ballot = qobject_cast<VotingPage*>(nav.top());
    ASSERT_NE(ballot, nullptr);
    tree = announced(&nav, QStringLiteral("consensus ballot"));
    QStringList names;
    for (const AccessibleControl& each : tree.controls()) {
        names << each.name;
    }
    // removeDuplicates() returns how many entries it dropped, so 0 means that all names differ.
    // This holds before the vote; afterwards the indicator takes over the name of the chosen
    // button.
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(u'|').toStdString();
    // Both ends of the scale and the still empty indicator, for each of the three options.
    for (const char* option : {"Vereinsheim", "Stadthalle", "Online"}) {
        const QString name = QString::fromUtf8(option);
        EXPECT_NE(
            control(tree, QStringLiteral("Widerstand 0 von 10, ") + name, QAccessible::RadioButton),
            nullptr);
        EXPECT_NE(control(tree, QStringLiteral("Widerstand 10 von 10, ") + name,
                          QAccessible::RadioButton),
                  nullptr);
        EXPECT_NE(control(tree, QStringLiteral("Noch keine Wahl, ") + name), nullptr);
    }
    // The scale runs from 0 to 10, which makes eleven steps; an entry for 11 would be one too
    // many.
    EXPECT_TRUE(tree.named(QStringLiteral("Widerstand 11 von 10, Online")).empty());
    // Pressing the indicator, not a step in the row, is what opens the pop-up.
    press(control(tree, QStringLiteral("Noch keine Wahl, Stadthalle")));
    ASSERT_TRUE(waitFor([this] { return qobject_cast<VotePopupPage*>(nav.top()) != nullptr; }));
    tree = announced(&nav, QStringLiteral("consensus pop-up"));
    // A dialog named after the option; its keys by their vote alone.
    EXPECT_NE(control(tree, QStringLiteral("Stadthalle"), QAccessible::Dialog), nullptr);
    // The dialog already says the option, so these names lack the ", Stadthalle" that the ballot's
    // controls carry.
    QStringList keys = tree.names(QAccessible::Button);
    EXPECT_TRUE(keys.contains(QStringLiteral("Enthaltung")));
    for (int value = 0; value <= 10; ++value) {
        EXPECT_TRUE(keys.contains(QStringLiteral("Widerstand %1 von 10").arg(value))) << value;
    }
    press(control(tree, QStringLiteral("Widerstand 3 von 10")));
    // The pop-up closes by itself after the choice, without a separate confirmation.
    ASSERT_TRUE(waitFor([this, ballot] { return nav.top() == ballot; }));
    tree = announced(&nav, QStringLiteral("consensus ballot, voted"));
    // The indicator, found as a button, changed from "Noch keine Wahl" to the vote given in the
    // pop-up.
    EXPECT_NE(control(tree, QStringLiteral("Widerstand 3 von 10, Stadthalle")), nullptr);
    // Same name, other role: this is the row's radio button, which has to show the vote as
    // checked.
    QAccessibleInterface* chosen =
        control(tree, QStringLiteral("Widerstand 3 von 10, Stadthalle"), QAccessible::RadioButton);
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->state().checked);
    backTo(list);

    // The five-step scale counts to 4.
    (void)nav.push(std::make_shared<VotingPageRequest>(
        meeting.server, meeting.account, voting(QStringLiteral("termin")), meeting.event));
    tree = announced(&nav, QStringLiteral("five-step ballot"));
    // The name counts to the highest step, not to the number of steps: five steps are 0 to 4, so
    // the last one is "4 von 4".
    EXPECT_FALSE(tree.named(QStringLiteral("Widerstand 4 von 4, Frühjahr")).empty());
    EXPECT_TRUE(tree.named(QStringLiteral("Widerstand 5 von 4, Frühjahr")).empty());
}

TEST_F(AccessibilityTest, ResultBarsAndIndicatorsSayWhatTheyShow) {
    // One voting with yes/no answers and one with a resistance scale. The names cover singular and
    // plural, the average with a decimal comma, and the bare result of an indicator.
    const struct {
        const QString& path;
        const char* group;
        const char* event;
        const char* voting;
        QStringList names;
    } cases[] = {
        {kAlpha,
         "verein",
         "verein/mv2025",
         "entlastung",
         {QStringLiteral("Ja: 26 Stimmen"), QStringLiteral("Nein: 3 Stimmen"),
          QStringLiteral("Enthaltung: 1 Stimme"), QStringLiteral("Ja")}},
        {kBeta,
         "stadt",
         "stadt/haushalt",
         "spielgeraete",
         {QStringLiteral("Widerstand 0 von 10: 9 Stimmen"),
          QStringLiteral("Widerstand 10 von 10: 1 Stimme"),
          QStringLiteral("Widerstand 1,91 von 10"),
          // An option with abstentions only.
          QStringLiteral("Enthaltung: 23 Stimmen"), QStringLiteral("Enthaltung")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voting);
        const Participation p =
            participate(c.path, QString::fromLatin1(c.group), QString::fromLatin1(c.event));
        ASSERT_TRUE(p.account);
        VotingListPage* list = openVotings(p);
        ASSERT_NE(list, nullptr);
        std::shared_ptr<Voting> shown;
        for (const auto& each : p.event->votings) {
            if (each->id == QLatin1String(c.voting)) {
                shown = each;
            }
        }
        // A wrong id in the table stops the test here, before a result page is opened without a
        // voting.
        ASSERT_TRUE(shown);
        (void)nav.push(std::make_shared<VotingResultPageRequest>(shown, p.event));
        const AccessibleTree tree = announced(&nav, QString::fromLatin1(c.voting));
        const QStringList texts = tree.names(QAccessible::StaticText);
        for (const QString& name : c.names) {
            // Only the listed names are required; the page may show further texts.
            EXPECT_TRUE(texts.contains(name)) << name.toStdString();
        }
        backTo(list);
        // The list goes too, so the next case starts from the empty root.
        nav.pop();
    }
}

TEST_F(AccessibilityTest, BusyCoverAsksToWaitAndTheErrorBarIsANotification) {
    // Redeemed before the delay is injected, so that the sign-in itself is not slowed down.
    const Participation budget =
        participate(kBeta, QStringLiteral("stadt"), QStringLiteral("stadt/haushalt"));
    ASSERT_TRUE(budget.account);
    // The delay of 1500 ms outlasts the 250 ms that announced() waits before reading the tree;
    // with a shorter one the cover could have vanished by then.
    ASSERT_TRUE(demo.injectFault(
        {.kind = QStringLiteral("delay"), .path = QStringLiteral("/beta"), .delayMs = 1500}));
    (void)nav.push(
        std::make_shared<VotingListPageRequest>(budget.account, budget.server, budget.event));
    // The page is opened by hand because openVotings() waits until loading is over, and the busy
    // state would be missed.
    auto* list = qobject_cast<VotingListPage*>(nav.top());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([list] { return list->controller()->serverResponse.busy; }));
    AccessibleTree tree = announced(&nav, QStringLiteral("voting list, busy"));
    EXPECT_NE(control(tree, QStringLiteral("Bitte warten"), QAccessible::ProgressBar), nullptr);
    ASSERT_TRUE(waitFor([list] {
        return list->controller()->listLoaded && !list->controller()->serverResponse.busy;
    }));
    tree = announced(&nav, QStringLiteral("voting list, loaded"));
    // The cover has to leave the tree as well, or a screen reader would go on asking the user to
    // wait.
    EXPECT_TRUE(tree.named(QStringLiteral("Bitte warten")).empty());

    // Injected only after the first load has succeeded, so the failure comes from the refresh
    // pressed next.
    ASSERT_TRUE(
        demo.injectFault({.kind = QStringLiteral("http-500"), .path = QStringLiteral("/beta")}));
    press(control(tree, QStringLiteral("Aktualisieren")));
    auto* bar = list->findChild<ErrorMessageSnackBar*>();
    ASSERT_NE(bar, nullptr);
    // The bar already exists as a child of the page before the error; its becoming visible is the
    // sign that the failed refresh was reported.
    ASSERT_TRUE(waitFor([bar] { return bar->isVisible(); }));
    const QString message = QStringLiteral("[ERROR]: statusCode is: 500!");
    EXPECT_EQ(bar->message(), message);
    tree = announced(&nav, QStringLiteral("error bar"));
    // The alert's name is the message itself, so the cause is read out without searching the bar
    // for a label.
    EXPECT_NE(control(tree, message, QAccessible::Notification), nullptr);
    EXPECT_NE(control(tree, QStringLiteral("Schließen")), nullptr);
}

}  // namespace
