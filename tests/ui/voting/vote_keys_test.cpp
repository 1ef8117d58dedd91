// The vote buttons from the keyboard: a row of them is one Tab stop moved
// through with the arrow keys, Home and End and chosen with Space or Enter;
// the pop-up scale opens on the option's vote, closes with Escape and gives
// the focus back to the control that opened it.

#include "controllers/voting/voting_controller.h"
#include "core/objects/voting.h"
#include "core/objects/voting_result.h"
#include "ui/shell/navigator.h"
#include "ui/shell/page.h"
#include "ui/voting/vote_controls/button_block.h"
#include "ui/voting/vote_controls/vote_popup_page.h"
#include "ui/voting/vote_controls/voting_icon_widget.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr qint64 kAbstention = VotingResult::kAbstention;

// Sends a key to whatever has the keyboard focus, as a user's key press.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key, modifiers);
}

class KeyboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Theme::apply(*qobject_cast<QApplication*>(qApp)); }

    void showActive(QWidget* window) {
        window->resize(700, 500);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

// A row of the ballot between two other controls: 0, 1, 2 and the
// abstention, then a button that only shows a value.
class ButtonBlockKeys : public KeyboardTest {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        before = new QPushButton(QStringLiteral("davor"));
        layout->addWidget(before);
        std::vector<VotingIconWidget*> row;
        for (qint64 value : {qint64(0), qint64(1), qint64(2), kAbstention}) {
            row.push_back(VotingIconWidget::circleButtonWidget(
                VotingIconWidget::Variant::small, value, value,
                [this, value] { chosen.push_back(value); }, {.selected = false}));
        }
        row.push_back(
            VotingIconWidget::circleButtonWidget(VotingIconWidget::Variant::small, 5, 5, {}));
        block = new ButtonBlock({{.buttons = row}}, {});
        layout->addWidget(block);
        after = new QPushButton(QStringLiteral("danach"));
        layout->addWidget(after);
        showActive(&window);
        buttons = block->buttons();
    }

    [[nodiscard]] int focusedIndex() const {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i]->hasFocus()) {
                return int(i);
            }
        }
        return -1;
    }

    QWidget window;
    QPushButton* before = nullptr;
    QPushButton* after = nullptr;
    ButtonBlock* block = nullptr;
    std::vector<VotingIconWidget*> buttons;
    std::vector<qint64> chosen;
};

TEST_F(ButtonBlockKeys, TheRowIsOneTabStop) {
    before->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedIndex(), 0);
    press(Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedIndex(), 0);

    // Tab comes back to the button the user moved to last.
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedIndex(), 2);

    // And to the chosen one after a redraw that chose another value.
    after->setFocus(Qt::TabFocusReason);
    buttons[1]->setSelected(true);
    block->followSelection();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedIndex(), 1);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ButtonBlockKeys, ArrowsHomeAndEndMoveOnlyOverButtonsThatAct) {
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    const Case cases[] = {
        {0, Qt::Key_Right, 1}, {1, Qt::Key_Down, 2}, {2, Qt::Key_Left, 1},
        {1, Qt::Key_Up, 0},    {0, Qt::Key_Left, 0}, {3, Qt::Key_Right, 3},
        {0, Qt::Key_End, 3},   {3, Qt::Key_Home, 0}, {2, Qt::Key_Down, 3},
    };
    for (const Case& c : cases) {
        buttons[c.from]->setFocus(Qt::TabFocusReason);
        press(c.key);
        EXPECT_EQ(focusedIndex(), c.to) << "from " << c.from << " key " << c.key;
    }
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ButtonBlockKeys, SpaceAndEnterChooseTheFocusedButton) {
    buttons[0]->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    press(Qt::Key_End);
    press(Qt::Key_Return);
    press(Qt::Key_Home);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(chosen, (std::vector<qint64>{1, kAbstention, 0}));
    // The check follows the ballot's choice, not the key: nothing chose here.
    for (VotingIconWidget* each : buttons) {
        EXPECT_FALSE(each->isChecked()) << each->valueString().toStdString();
    }
    buttons[2]->setSelected(true);
    EXPECT_TRUE(buttons[2]->isChecked());
    buttons[2]->setSelected(false);
    EXPECT_FALSE(buttons[2]->isChecked());
    // A button that only shows a value is no choice.
    EXPECT_FALSE(buttons.back()->isCheckable());
}

// A screen with the control that opens the ten-step pop-up for an option
// whose vote is 7, over the window's page stack.
class PopUpKeys : public KeyboardTest {
protected:
    class OpenerPage : public Page {
    public:
        explicit OpenerPage(PopUpKeys& test) {
            auto* layout = setUpFrame({.title = QStringLiteral("Stimmzettel")}, nullptr);
            other = new QPushButton(QStringLiteral("andere"));
            opener = VotingIconWidget::circleButtonWidget(VotingIconWidget::Variant::middle, 7, 7,
                                                          [&test] { test.open(); });
            layout->addWidget(other);
            layout->addWidget(opener);
            layout->addStretch();
        }
        QPushButton* other = nullptr;
        VotingIconWidget* opener = nullptr;
    };

    void SetUp() override {
        voting = std::make_shared<Voting>();
        voting->type = QStringLiteral("consensus-10");
        option = std::make_shared<VotingOption>();
        option->name = QStringLiteral("Ort");
        option->vote = 7;
        voting->options.push_back(option);
        Interaction::setCurrent(&nav);
        page = new OpenerPage(*this);
        nav.setRoot(page);
        showActive(&nav);
        page->opener->setFocus(Qt::TabFocusReason);
    }
    void TearDown() override { Interaction::setCurrent(nullptr); }

    void open() {
        QCoro::connect(
            nav.push(std::make_shared<VotePopupPageRequest>(voting, option->name, option, true)),
            &nav, [this](std::any result) {
                answered = true;
                answer = std::any_cast<qint64>(&result) != nullptr
                             ? std::optional<qint64>(std::any_cast<qint64>(result))
                             : std::nullopt;
            });
    }

    [[nodiscard]] VotePopupPage* popup() const { return qobject_cast<VotePopupPage*>(nav.top()); }
    [[nodiscard]] static std::optional<qint64> focusedValue() {
        auto* button = qobject_cast<VotingIconWidget*>(QApplication::focusWidget());
        return button != nullptr ? button->value() : std::nullopt;
    }

    Navigator nav;
    OpenerPage* page = nullptr;
    std::shared_ptr<Voting> voting;
    std::shared_ptr<VotingOption> option;
    bool answered = false;
    std::optional<qint64> answer;
};

TEST_F(PopUpKeys, OpensOnTheVoteAndChoosesWithTheKeys) {
    press(Qt::Key_Space);
    ASSERT_NE(popup(), nullptr);
    QTRY_COMPARE(focusedValue(), std::optional<qint64>(7));

    // The keypad's buttons in reading order: abstention, 0, 1 .. 9, 10.
    press(Qt::Key_Right);
    EXPECT_EQ(focusedValue(), std::optional<qint64>(8));
    press(Qt::Key_Home);
    EXPECT_EQ(focusedValue(), std::optional<qint64>(kAbstention));
    press(Qt::Key_Down);
    EXPECT_EQ(focusedValue(), std::optional<qint64>(0));
    press(Qt::Key_End);
    EXPECT_EQ(focusedValue(), std::optional<qint64>(10));
    press(Qt::Key_Left);
    press(Qt::Key_Space);
    QTRY_VERIFY(answered);
    EXPECT_EQ(answer, std::optional<qint64>(9));
    EXPECT_EQ(nav.top(), page);
    EXPECT_TRUE(page->opener->hasFocus());
}

TEST_F(PopUpKeys, EscapeClosesWithoutAChangeAndTheFocusGoesBack) {
    press(Qt::Key_Return);
    ASSERT_NE(popup(), nullptr);
    QTRY_COMPARE(focusedValue(), std::optional<qint64>(7));
    press(Qt::Key_Left);
    press(Qt::Key_Escape);
    QTRY_VERIFY(answered);
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(nav.top(), page);
    EXPECT_TRUE(page->opener->hasFocus());

    // Without a vote the focus starts on the first button, the abstention.
    option->vote.reset();
    answered = false;
    press(Qt::Key_Space);
    ASSERT_NE(popup(), nullptr);
    QTRY_COMPARE(focusedValue(), std::optional<qint64>(kAbstention));
    press(Qt::Key_Escape);
    QTRY_VERIFY(answered);
    EXPECT_TRUE(page->opener->hasFocus());
}

}  // namespace
