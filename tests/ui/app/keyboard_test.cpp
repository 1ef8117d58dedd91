// A ballot cast from the keyboard alone, against the demo server: from the
// unlocked home screen a participation code typed into the code field and
// confirmed with Enter, then a yes/no voting with a comment, a ten-step
// consensus through its pop-up and a multiple choice, each sent with Space.
// Only key presses drive the window; the ballots are checked on the server.

#include "controllers/home/index_controller.h"
#include "controllers/page_requests.h"
#include "support/gui/demo_screens_fixture.h"
#include "support/gui/screenshot.h"
#include "ui/home/index_page.h"
#include "ui/home/short_code_card.h"
#include "ui/shell/page_factory.h"
#include "ui/voting/vote_controls/vote_popup_page.h"
#include "ui/voting/vote_controls/voting_icon_widget.h"
#include "ui/voting/voting_row.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/text_field_widget.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kAlpha = QStringLiteral("alpha");
constexpr int kWait = 20000;

Value entry(const char* id, Value vote) {
    return Value{{"id", id}, {"vote", std::move(vote)}};
}

QWidget* focused() {
    return QApplication::focusWidget();
}

QString focusedName() {
    return focused() != nullptr ? focused()->objectName() : QString();
}

class KeyboardTest : public DemoScreensTest {
protected:
    KeyboardTest() : DemoScreensTest(QStringLiteral("Anna"), QStringLiteral("Tasten-2026!")) {}

    void SetUp() override {
        DemoScreensTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        nav.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
    }

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), key, modifiers);
    }

    // Presses Tab until the focused control is the one looked for; false
    // when Tab went round the screen without reaching it.
    static bool tabTo(const std::function<bool(QWidget*)>& wanted) {
        for (int presses = 0; presses < 200; ++presses) {
            if (focused() != nullptr && wanted(focused())) {
                return true;
            }
            QTest::keyClick(focused(), Qt::Key_Tab);
        }
        return false;
    }
    static std::function<bool(QWidget*)> named(const QString& name) {
        return [name](QWidget* widget) { return widget->objectName() == name; };
    }
    // The next vote indicator after the one that has the focus now.
    static std::function<bool(QWidget*)> nextIndicator() {
        QWidget* from = focused();
        return [from](QWidget* widget) {
            return widget != from && widget->objectName() == u"voteIndicator";
        };
    }

    // In an open pop-up: Home, then Right `steps` times, then Space.
    void chooseInPopUp(int steps) {
        QTRY_VERIFY(qobject_cast<VotePopupPage*>(nav.top()) != nullptr);
        QTRY_VERIFY(focusedName().startsWith(u"popupButton_"));
        press(Qt::Key_Home);
        for (int step = 0; step < steps; ++step) {
            press(Qt::Key_Right);
        }
        press(Qt::Key_Space);
        QTRY_VERIFY(qobject_cast<VotePopupPage*>(nav.top()) == nullptr);
    }

    void openVoting(Page* list, const QString& votingId) {
        QTRY_VERIFY_WITH_TIMEOUT(isReady(list, QStringLiteral("voting:") + votingId), kWait);
        ASSERT_TRUE(tabTo(named(QStringLiteral("voting:") + votingId)));
        press(Qt::Key_Space);
        QTRY_VERIFY(nav.top() != list && nav.top()->objectName() == u"VotingPage");
    }

    void sendAndReturnTo(Page* list, const QString& votingId) {
        ASSERT_TRUE(tabTo(named(QStringLiteral("sendButton"))));
        press(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return nav.top() == list || nav.openDialog() != nullptr; }, kWait));
        // Every ballot here is complete, so nothing asks whether to send it anyway.
        ASSERT_EQ(nav.openDialog(), nullptr) << votingId.toStdString();
        QTRY_VERIFY_WITH_TIMEOUT(nav.top() == list, kWait);
        // The focus is back on the row that opened the ballot, which says
        // that the ballot was accepted.
        QTRY_COMPARE(focusedName(), QStringLiteral("voting:") + votingId);
        // Asked anew each time: a redraw of the list replaces the row.
        const auto saysAccepted = [] {
            auto* row = qobject_cast<VotingRow*>(focused());
            return row != nullptr && !row->look().title.isEmpty() &&
                   QAccessible::queryAccessibleInterface(row)
                       ->text(QAccessible::Name)
                       .startsWith(row->look().title +
                                   QStringLiteral(", Stimmzettel angenommen am "));
        };
        QTRY_VERIFY(saysAccepted());
    }

    // The row is there and no busy cover lies over it.
    static bool isReady(Page* list, const QString& row) {
        auto* found = list->findChild<QWidget*>(row);
        return found != nullptr && found->isVisible() && found->isEnabled();
    }

    [[nodiscard]] Value stored(const char* votingId) const {
        for (const Value& each : demo.ballots(kAlpha)) {
            if (toQString(each["voting_id"]) == QLatin1String(votingId)) {
                return each;
            }
        }
        return Value();
    }

    ScopedEnv serverList{"TRELVO_SERVER_LIST", demo.serverListFile().toUtf8()};
};

TEST_F(KeyboardTest, VotesFromTheKeyboardAlone) {
    nav.setRoot(PageFactory::instance().build(std::make_shared<IndexPageRequest>()));
    auto* home = qobject_cast<IndexPage*>(nav.top());
    ASSERT_NE(home, nullptr);

    // The code field has the focus when the home screen opens; Enter acts like "weiter".
    QTRY_VERIFY(home->shortCodeCard()->isVisible());
    // Offscreen windows lose the activation while the screen is built.
    nav.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
    QTRY_COMPARE(focused(), home->shortCodeCard()->field()->editor());
    QTest::keyClicks(focused(), QStringLiteral("JMTR-K4W4-5M95@mv2025.alpha"));
    press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(nav.top()->objectName() == u"VotingListPage", kWait);
    Page* list = nav.top();
    QTRY_VERIFY_WITH_TIMEOUT(isReady(list, QStringLiteral("voting:satzung")), kWait);

    // Yes/no with a comment on the voting.
    ASSERT_TRUE(tabTo(named(QStringLiteral("voting:satzung"))));
    FocusRing* ring = FocusRing::of(&nav);
    ASSERT_NE(ring, nullptr);
    QTRY_VERIFY(ring->isVisible() && ring->target() == focused());
    EXPECT_FALSE(saveScreenshot(&nav, QStringLiteral("keyboard_focus_voting_row")).isEmpty());
    press(Qt::Key_Space);
    QTRY_VERIFY(nav.top() != list && nav.top()->objectName() == u"VotingPage");
    ASSERT_TRUE(tabTo(named(QStringLiteral("voteButton_1"))));
    press(Qt::Key_Right);
    EXPECT_EQ(focusedName(), QStringLiteral("voteButton_0"));
    press(Qt::Key_Left);
    EXPECT_EQ(focusedName(), QStringLiteral("voteButton_1"));
    QTRY_VERIFY(ring->target() == focused());
    EXPECT_FALSE(saveScreenshot(&nav, QStringLiteral("keyboard_focus_vote_button")).isEmpty());
    press(Qt::Key_Space);
    // The chosen button is the checked one, also to a screen reader.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(focused())->state().checked);
    // The row is one Tab stop, and the comment under the options comes next;
    // opened, it has the focus in its text field.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("commentToggle"));
    press(Qt::Key_Space);
    auto* comment = nav.top()->findChild<TextFieldWidget*>(QStringLiteral("commentField"));
    ASSERT_NE(comment, nullptr);
    QTRY_COMPARE(focused(), comment->editor());
    QTest::keyClicks(focused(), QStringLiteral("Gut so"));
    sendAndReturnTo(list, QStringLiteral("satzung"));
    EXPECT_EQ(stored("satzung")["votes"], Value::array({entry("1", 1)}));
    EXPECT_EQ(stored("satzung")["comment"], "Gut so");

    // The ten-step scale through its pop-up: 7, 10 and 0.
    openVoting(list, QStringLiteral("ort"));
    const struct {
        int steps;  // from the abstention: 0 is one step on
        const char* shown;
    } choices[] = {{8, "Widerstand 7 von 10, Vereinsheim"},
                   {11, "Widerstand 10 von 10, Stadthalle"},
                   {1, "Widerstand 0 von 10, Online"}};
    for (const auto& choice : choices) {
        ASSERT_TRUE(tabTo(nextIndicator()));
        QWidget* indicator = focused();
        press(Qt::Key_Space);
        chooseInPopUp(choice.steps);
        // The focus is back on the indicator, once the choice has reached
        // the ballot; it shows the choice, and says it with its option.
        QTRY_COMPARE(focused(), indicator);
        QTRY_COMPARE(focused()->accessibleName(), QString::fromUtf8(choice.shown));
    }
    sendAndReturnTo(list, QStringLiteral("ort"));
    EXPECT_EQ(stored("ort")["votes"], Value::array({entry("1", 7), entry("2", 10), entry("3", 0)}));

    // Multiple choice: the second and the fourth ticked with Space.
    openVoting(list, QStringLiteral("beirat"));
    // A ballot opens with the focus on its first control: here the first box.
    ASSERT_TRUE(tabTo(named(QStringLiteral("voteChoice"))));
    int choice = 1;
    for (const int wanted : {2, 4}) {
        while (choice < wanted) {
            QWidget* from = focused();
            ASSERT_TRUE(tabTo([from](QWidget* widget) {
                return widget != from && widget->objectName() == u"voteChoice";
            }));
            ++choice;
        }
        press(Qt::Key_Space);
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(focused())->isChecked());
    }
    sendAndReturnTo(list, QStringLiteral("beirat"));
    EXPECT_EQ(stored("beirat")["votes"], Value::array({entry("1", Value()), entry("2", 1),
                                                       entry("3", Value()), entry("4", 1)}));
}

}  // namespace
