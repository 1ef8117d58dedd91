// The ballot screen against the real demo server, clicked through its real
// widgets: a voting of every type with its inline buttons, pop-ups, radio
// buttons, check boxes and comment boxes, sent and compared with what the
// server stored; the completeness and leave dialogs; options fetched when a
// voting came without them; a refused ballot; the slow-machine menu.

#include "ui/voting/voting_page.h"

#include "support/gui/demo_screens_fixture.h"

#include "controllers/page_requests.h"
#include "controllers/voting/voting_controller.h"
#include "core/objects/voting_result.h"
#include "support/gui/screenshot.h"
#include "ui/voting/comment_box.h"
#include "ui/voting/option_item.h"
#include "ui/voting/vote_controls/button_block.h"
#include "ui/voting/vote_controls/embedded_voting.h"
#include "ui/voting/vote_controls/vote_popup_page.h"
#include "ui/voting/vote_controls/voting_icon_widget.h"
#include "ui/widgets/button_submit.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/text_field_widget.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <functional>

namespace {

const QString kPassword = QStringLiteral("Wahl-2026!");
const QString kAlpha = QStringLiteral("alpha");
const QString kMeeting = QStringLiteral("verein/mv2025");
// Upper bound in milliseconds for the waits below. QTest::qWaitFor returns as soon as its
// condition holds, so only a failing wait uses it up.
constexpr int kWait = 20000;

// An option's entry as the server stores it; an empty comment arrives as none.
Value entry(const char* id, Value vote) {
    // This form leaves the "comment" key out and describes an option that takes no comment. The
    // longer form below sets the key in each case, to null when there is no text.
    return Value{{"id", id}, {"vote", std::move(vote)}};
}
Value entry(const char* id, Value vote, const char* comment) {
    Value map = entry(id, std::move(vote));
    // Only the first character is looked at: "" becomes null, while a string of blanks would be
    // kept as text. So entry("2", -100, "") expects a null comment and entry("1", 2, "Zu teuer")
    // expects the text.
    map["comment"] = *comment == '\0' ? Value() : Value(comment);
    return map;
}
// The null value expected for an option without a vote and for a ballot without a comment.
const Value kNone = Value();

// SetUp puts a plain page at the bottom of the navigator, so a depth of 1 means that the ballot
// has closed, and the tests wait for exactly that. A pop-up lies above the ballot and becomes
// nav.top(), whereas a question box is found through nav.openDialog().
class VotingPageTest : public DemoScreensTest {
protected:
    // What one redeemed code yields, kept together because opening a ballot needs all three. A
    // null account means that taking part did not succeed.
    struct Participation {
        std::shared_ptr<ApiServer> server;
        std::shared_ptr<VotingEvent> event;
        std::shared_ptr<Account> account;
    };

    VotingPageTest() : DemoScreensTest(QStringLiteral("Wähler"), kPassword) {}

    void SetUp() override {
        // A fatal failure inside the base SetUp only returns from that function. The wrapper makes
        // this one stop too, instead of going on with a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(DemoScreensTest::SetUp());
        // The page that remains when a ballot closes. It has to be there before the first open(),
        // or the depths the tests wait for would be off by one.
        nav.setRoot(new Page);
        meeting = participate();
        // The helpers and tests dereference the account without asking again, so a failed
        // participation has to end the test here.
        ASSERT_TRUE(meeting.account);
    }

    // A fresh participation code of the meeting redeemed by the profile, and
    // the event's votings as the voting list hands them to the ballot.
    Participation participate() const {
        Participation p{server(kAlpha), nullptr, nullptr};
        p.event = listedEvent(p.server, QStringLiteral("verein"), kMeeting);
        // Returning early leaves the account null, which SetUp turns into a fatal failure.
        if (!p.event) {
            return p;
        }
        // value(0) yields an empty code rather than reading past the end if the server handed out
        // none.
        const QString code = demo.newLotCodes(kAlpha, kMeeting).value(0);
        const CredentialResponse redeemed =
            QCoro::waitFor(wallet->requestCredentialsFromLot(p.event, code, p.server));
        EXPECT_EQ(redeemed.keySubmitted, true);
        p.account = redeemed.account;
        // Blocks until the event's details have arrived. The request takes the account, so it can
        // only follow the redeeming, and it comes before the tests look up votings in the event.
        EXPECT_TRUE(QCoro::waitFor(p.event->sEventDetailsRequest(p.server, p.account))
                        .isOk(QStringLiteral("test")));
        return p;
    }

    // Hands out the event's own object, not a copy: a vote cast on the ballot stays in it and is
    // seen again when the same voting is reopened. For an unknown id it records a failure and
    // returns null, but does not end the test.
    std::shared_ptr<Voting> voting(const char* id) const {
        for (const auto& each : meeting.event->votings) {
            if (each->id == QLatin1String(id)) {
                return each;
            }
        }
        ADD_FAILURE() << "no voting " << id;
        return nullptr;
    }

    // Opens the ballot over the root page, as the voting list does.
    VotingPage* open(std::shared_ptr<Voting> shown, std::shared_ptr<Account> account) {
        (void)nav.push(std::make_shared<VotingPageRequest>(meeting.server, std::move(account),
                                                           std::move(shown), meeting.event));
        // The cast gives null if something other than a ballot ended up on top. That is recorded
        // here, and most callers stop on the null pointer themselves.
        auto* page = qobject_cast<VotingPage*>(nav.top());
        EXPECT_NE(page, nullptr);
        if (page != nullptr) {
            EXPECT_EQ(page->objectName(), QStringLiteral("VotingPage"));
            // Runs the events already queued, so that the page has been laid out before a test
            // looks at it or clicks.
            QApplication::processEvents();
        }
        return page;
    }
    VotingPage* open(const char* id) { return open(voting(id), meeting.account); }

    // Searches the page's current items on each call. After a step that may change the items, such
    // as switching the display mode, tests ask again rather than keep an old pointer.
    static OptionItem* item(VotingPage* page, const char* optionId) {
        for (OptionItem* each : page->optionItems()) {
            if (each->option()->id == QLatin1String(optionId)) {
                return each;
            }
        }
        ADD_FAILURE() << "no option " << optionId;
        return nullptr;
    }

    // Finds a button by the vote it stands for, not by its place in the row. An option without an
    // inline row has a null embeddedVoting(), which is recorded before it could be dereferenced.
    // The null result then stops in click().
    static VotingIconWidget* inlineButton(OptionItem* option, qint64 value) {
        EXPECT_NE(option->embeddedVoting(), nullptr);
        if (option->embeddedVoting() == nullptr) {
            return nullptr;
        }
        for (VotingIconWidget* button : option->embeddedVoting()->buttons()) {
            if (button->value() == value) {
                return button;
            }
        }
        ADD_FAILURE() << "no inline button " << value;
        return nullptr;
    }

    // A real click, on a control scrolled into view first.
    void click(QWidget* widget, QPoint at = {}) {
        // An ASSERT in a helper leaves only the helper: the failure is recorded and the calling
        // test runs on with its next line.
        ASSERT_NE(widget, nullptr);
        // A control that was just built is placed once the window got to it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !widget->size().isEmpty(); }, kWait));
        // While a pop-up is on top the cast yields null and nothing is scrolled, as its buttons do
        // not lie in the ballot's scroll area.
        if (auto* page = qobject_cast<VotingPage*>(nav.top())) {
            page->body()->ensureWidgetVisible(widget);
        }
        // A default QPoint makes mouseClick aim at the widget's centre. Tests that want to miss
        // the buttons pass a point near the corner, such as (4, 4).
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    }

    void type(TextFieldWidget* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        // The field is not cleared first, so typing twice into the same field adds to what it
        // already holds.
        field->editor()->setFocus();
        // Key by key with their text: keyClicks knows ASCII only.
        for (const QChar character : text) {
            QTest::sendKeyEvent(QTest::Click, field->editor(), Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
    }

    // The dialog the user is asked in now.
    QMessageBox* dialog() {
        QMessageBox* box = nullptr;
        // The box may come up only after the click has returned, so the navigator is asked
        // repeatedly while events run. The lambda writes to the captured variable, so the box that
        // ended the wait is the one returned; after a timeout it is null and a failure is
        // recorded.
        const bool shown = QTest::qWaitFor(
            [&] {
                box = qobject_cast<QMessageBox*>(nav.openDialog());
                return box != nullptr;
            },
            kWait);
        EXPECT_TRUE(shown) << "no dialog";
        return box;
    }
    // Picks a button by its visible text. A missing one gives null without a failure of its own,
    // and the assertion in click() then reports it.
    static QAbstractButton* button(QMessageBox* box, const QString& text) {
        for (QAbstractButton* each : box->buttons()) {
            if (each->text() == text) {
                return each;
            }
        }
        return nullptr;
    }
    static QStringList buttonTexts(QMessageBox* box) {
        QStringList texts;
        for (QAbstractButton* each : box->buttons()) {
            texts << each->text();
        }
        // The order of buttons in a message box depends on the platform. Sorting makes the
        // comparison independent of it, so expected lists must be written in sorted order too:
        // "JA" before "NEIN".
        texts.sort();
        return texts;
    }

    // Goes through the tap on the indicator, as a user would, so it also checks that the tap opens
    // something. The result is null if the ballot is still on top.
    VotePopupPage* popupOver(OptionItem* option) {
        click(option->indicator());
        auto* popup = qobject_cast<VotePopupPage*>(nav.top());
        EXPECT_NE(popup, nullptr);
        return popup;
    }
    static VotingIconWidget* popupButton(VotePopupPage* popup, qint64 value) {
        for (VotingIconWidget* each : popup->buttons()) {
            if (each->value() == value) {
                return each;
            }
        }
        ADD_FAILURE() << "no pop-up button " << value;
        return nullptr;
    }

    // Ticks or unticks as an assistive tool does: through the toggle action.
    static void toggle(QAbstractButton* box) {
        // The action reaches the button through its accessibility interface, without any mouse
        // event. A rule enforced only in a mouse handler would therefore be missed, and the choice
        // tests use this to check both ways.
        ASSERT_NE(box, nullptr);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(element->actionInterface(), nullptr);
        element->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }

    // Sends and waits until the ballot screen closed.
    void sendAndWaitForClose(VotingPage* page) {
        // The send button is null on a ballot opened without an account.
        ASSERT_NE(page->sendButton(), nullptr);
        click(page->sendButton());
        // Fits only ballots that are sent without a question. If a dialog came up, nobody would
        // answer it and the wait would run out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return nav.depth() == 1; }, kWait));
    }

    // The ballot the server stored for the meeting's account; none when none.
    Value stored(const char* votingId) const {
        // Asks the demo server anew on each call, so it can serve as the condition of a wait. A
        // null Value stands for "nothing stored", which tests check with is_null().
        for (const Value& each : demo.ballots(kAlpha)) {
            if (toQString(each["participant_id"]) == *meeting.account->userId &&
                toQString(each["voting_id"]) == QLatin1String(votingId)) {
                return each;
            }
        }
        return Value();
    }

    // The window once its layout has settled.
    QString screenshot(const QString& name) {
        QTest::qWait(50);
        return saveScreenshot(&nav, name);
    }

    // The window with the dialog drawn where it stands.
    void screenshotWithDialog(QDialog* box, const QString& name) {
        QTest::qWait(50);
        // Grabbing the window does not include the dialog, which is a window of its own, so it is
        // painted into the picture by hand.
        QPixmap picture = nav.grab();
        {
            // The inner block ends the painter before the picture is used again; a pixmap should
            // not be copied or shown while a painter is still active on it.
            QPainter painter(&picture);
            const QPoint at = nav.mapFromGlobal(box->mapToGlobal(QPoint(0, 0)));
            const QPixmap shown = box->grab();
            QPoint place = at;
            // If the dialog does not lie wholly inside the window, it is drawn in the middle so
            // that nothing is cut off. In a window 1000 wide the centre is at x = 499, so a dialog
            // 400 wide starts at 299.
            if (!nav.rect().contains(QRect(at, shown.size()))) {
                place = nav.rect().center() - QPoint(shown.width() / 2, shown.height() / 2);
            }
            // The half-clear black goes over the window before the dialog is drawn, so the dialog
            // itself keeps its full brightness.
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
            painter.drawPixmap(place, shown);
        }
        // saveScreenshot takes a widget, so the finished picture is shown in a label of exactly
        // its size.
        QLabel label;
        label.setPixmap(picture);
        label.resize(picture.size());
        EXPECT_FALSE(saveScreenshot(&label, name).isEmpty());
    }

    // Filled in SetUp and used by open() and stored(), so that the ballot is sent and looked up
    // with the same account.
    Participation meeting;
};

// One option voted on by its inline button, with a comment on the voting as a whole. It follows a
// vote from the button to the option, its indicator and the change flag, and then to the server.
TEST_F(VotingPageTest, YesNoWithACommentOnTheVoting) {
    VotingPage* page = open("satzung");
    ASSERT_TRUE(page);
    OptionItem* option = item(page, "1");
    ASSERT_TRUE(option);
    EXPECT_EQ(option->rowTitle()->text(), QStringLiteral("Deine Wahl"));
    ASSERT_NE(option->indicator(), nullptr);
    EXPECT_EQ(option->indicator()->_boxIcon(), VotingIconWidget::Symbol::question);
    EXPECT_EQ(option->commentBox(), nullptr);  // only the voting takes a comment
    // Half transparent marks a button that is not the current vote, so before any vote the whole
    // row is. After the click below only the chosen one is opaque.
    for (VotingIconWidget* each : option->embeddedVoting()->buttons()) {
        EXPECT_TRUE(each->halfTransparent());
    }

    click(inlineButton(option, 1));
    EXPECT_EQ(option->option()->vote, 1);
    EXPECT_EQ(option->indicator()->_boxIcon(), VotingIconWidget::Symbol::thumbUp);
    EXPECT_EQ(option->indicator()->_boxColor(), QColor::fromRgba(0xFF4CAF50));
    EXPECT_FALSE(inlineButton(option, 1)->halfTransparent());
    EXPECT_TRUE(inlineButton(option, 0)->halfTransparent());
    // The first vote marks the ballot as changed. A pop-up closed without a vote leaves this flag
    // unset, as the test with the five steps shows.
    EXPECT_TRUE(page->controller()->ballotChanged);

    CommentBoxForVoting* box = page->votingCommentBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toggleButton()->text(), QStringLiteral("Kommentar verfassen"));
    EXPECT_FALSE(box->fieldCard()->isVisible());
    click(box->toggleButton());
    EXPECT_EQ(box->toggleButton()->text(), QStringLiteral("Kommentar verwerfen"));
    EXPECT_TRUE(box->fieldCard()->isVisible());
    EXPECT_EQ(box->label()->text(), QStringLiteral("Kommentar"));
    // The blanks around the text are typed on purpose: the stored comment further down is "Gut
    // so", without them.
    type(box->field(), QStringLiteral("  Gut so  "));
    EXPECT_FALSE(screenshot(QStringLiteral("voting_yes_no")).isEmpty());

    sendAndWaitForClose(page);
    const Value ballot = stored("satzung");
    // The entry has no "comment" key, because this option takes no comment; the text belongs to
    // the ballot itself.
    EXPECT_EQ(ballot["votes"], Value::array({entry("1", 1)}));
    EXPECT_EQ(ballot["comment"], "Gut so");
    // A successful send is also noted in the account. The test of the refused ballot checks the
    // opposite case.
    EXPECT_TRUE(meeting.account->isVoted(*voting("satzung")));
}

// The comment requirement follows the vote: value 2 opens the comment and locks its toggle, value
// 0 closes it again while it is empty. The vote is therefore changed back and forth before any
// text is typed.
TEST_F(VotingPageTest, ConsensusThreeWithCommentsRequiredForTheStrongestResistance) {
    VotingPage* page = open("haushalt");
    ASSERT_TRUE(page);
    OptionItem* first = item(page, "1");
    OptionItem* second = item(page, "2");
    OptionItem* third = item(page, "3");
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->rowTitle()->text(), QStringLiteral("Wie groß ist Dein Widerstand?"));
    // Unrated: grey with "?"; a tap on the indicator opens nothing here.
    EXPECT_EQ(first->indicator()->valueString(), QStringLiteral("?"));
    EXPECT_EQ(first->indicator()->_boxColor(), QColor::fromRgba(0xFF9E9E9E));
    EXPECT_FALSE(first->indicator()->hasTapAction());

    // The strongest resistance requires a comment; another vote closes the
    // still empty comment again.
    CommentBoxForOption* comment = first->commentBox();
    ASSERT_NE(comment, nullptr);
    EXPECT_FALSE(comment->fieldCard()->isVisible());
    click(inlineButton(first, 2));
    EXPECT_TRUE(comment->fieldCard()->isVisible());
    EXPECT_EQ(comment->label()->text(), QStringLiteral("Kommentar erforderlich"));
    EXPECT_EQ(comment->toggleButton()->text(), QStringLiteral("Kommentar verwerfen"));
    // A required comment cannot be discarded, so its toggle button is disabled until another vote
    // lifts the requirement.
    EXPECT_FALSE(comment->toggleButton()->isEnabled());
    // Sending now asks, and names the option that lacks its comment.
    click(page->sendButton());
    // Two things are wrong at this point: options 2 and 3 are unrated, and option 1 lacks its
    // comment. The dialog has to name both in one text.
    QMessageBox* box = dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(),
              QStringLiteral("Der Stimmzettel ist nicht vollständig ausgefüllt.\n\n"
                             "Der erforderliche Kommentar fehlt bei: „Entwurf A (sparsam)“.\n\n"
                             "Möchtest Du ihn dennoch absenden?"));
    click(button(box, QStringLiteral("NEIN")));
    // The dialog must be gone before the next click, which is meant for the ballot behind it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return nav.openDialog() == nullptr; }, kWait));
    click(inlineButton(first, 0));
    EXPECT_FALSE(comment->fieldCard()->isVisible());
    EXPECT_EQ(comment->toggleButton()->text(), QStringLiteral("Kommentar verfassen"));
    EXPECT_TRUE(comment->toggleButton()->isEnabled());
    click(inlineButton(first, 2));
    type(comment->field(), QStringLiteral("Zu teuer"));
    // The highest of the three values stands at the end of the colour scale: 2 gives index 10,
    // just as 4 does on the scale with five steps.
    EXPECT_EQ(first->indicator()->colourIndex(), 10);

    // An abstention counts as a vote, so the ballot is complete later on although this option has
    // no rating. It is stored as -100.
    click(inlineButton(second, VotingResult::kAbstention));
    EXPECT_EQ(second->indicator()->valueString(), QStringLiteral("/"));
    EXPECT_EQ(second->indicator()->_boxColor(), QColor::fromRgba(0xFF9E9E9E));
    click(inlineButton(third, 1));
    EXPECT_EQ(third->indicator()->_boxColor(), QColor::fromRgba(0xFFFFFF00));
    EXPECT_FALSE(screenshot(QStringLiteral("voting_consensus3")).isEmpty());

    // The voting's comment box stays closed: the ballot has no comment.
    sendAndWaitForClose(page);
    const Value ballot = stored("haushalt");
    // The options that were left without text still carry a "comment" key with null, because the
    // rules of this voting take option comments.
    EXPECT_EQ(ballot["votes"],
              Value::array({entry("1", 2, "Zu teuer"), entry("2", -100, ""), entry("3", 1, "")}));
    EXPECT_EQ(ballot["comment"], kNone);
}

// Covers the way through the pop-up, the length limit of a comment, and a ballot that is complete
// but lacks required comments. That ballot is refused by the server first, then completed on the
// same screen and accepted.
TEST_F(VotingPageTest, ConsensusFiveThroughThePopUpWithEveryCommentRequired) {
    VotingPage* page = open("termin");
    ASSERT_TRUE(page);
    // Here the comment is required before any vote is given, so each box is open and locked from
    // the start.
    for (OptionItem* each : page->optionItems()) {
        ASSERT_NE(each->commentBox(), nullptr);
        EXPECT_TRUE(each->commentBox()->fieldCard()->isVisible());
        EXPECT_EQ(each->commentBox()->label()->text(), QStringLiteral("Kommentar erforderlich"));
        EXPECT_FALSE(each->commentBox()->toggleButton()->isEnabled());
    }
    OptionItem* first = item(page, "1");
    ASSERT_TRUE(first);

    VotePopupPage* popup = popupOver(first);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->arrangement(), VotePopupPage::Arrangement::fiveSteps);
    EXPECT_TRUE(popup->fadesIn());
    ASSERT_NE(popup->fadeAnimation(), nullptr);
    EXPECT_EQ(popup->fadeAnimation()->duration(), 200);
    EXPECT_EQ(popup->appBar()->findChild<QLabel*>()->text(), QStringLiteral("Frühjahr"));
    // The pop-up spreads the five values over the whole scale, all opaque.
    const std::vector<std::pair<qint64, qint64>> colours = {
        {0, 0}, {1, 3}, {2, 5}, {3, 8}, {4, 10}};
    // The colour index is the value times 10 / 4, rounded half up: 1 gives 2.5 and so 3, 2 gives
    // 5, 3 gives 7.5 and so 8.
    for (const auto& [value, colour] : colours) {
        VotingIconWidget* each = popupButton(popup, value);
        ASSERT_TRUE(each);
        EXPECT_EQ(each->colourIndex(), colour);
        EXPECT_EQ(each->variant(), VotingIconWidget::Variant::large);
        EXPECT_FALSE(each->halfTransparent());
    }
    // The large button spells the abstention out, while the small indicator on the ballot shows
    // "/".
    EXPECT_EQ(popupButton(popup, -100)->valueString(), QStringLiteral("ENTHALTUNG"));
    // The animation pointer becomes null when the fade has ended. Waiting for that keeps a
    // half-faded pop-up out of the screenshot.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->fadeAnimation() == nullptr; }, kWait));
    EXPECT_FALSE(screenshot(QStringLiteral("voting_consensus5_popup")).isEmpty());

    // A tap beside the buttons closes it without a vote.
    click(popup->body(), QPoint(4, 4));
    EXPECT_EQ(nav.top(), page);
    // The vote is optional, and an empty one differs from a vote of 0, so "no vote" is checked as
    // absence of a value.
    EXPECT_FALSE(first->option()->vote);
    EXPECT_FALSE(page->controller()->ballotChanged);

    // The earlier pop-up has closed, so its pointer must not be used any more; the variable takes
    // the new one.
    popup = popupOver(first);
    ASSERT_TRUE(popup);
    click(popupButton(popup, 4));
    EXPECT_EQ(nav.top(), page);
    // The ballot takes the value once the pop-up has closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->option()->vote == 4; }, kWait));
    EXPECT_EQ(first->indicator()->colourIndex(), 10);
    EXPECT_EQ(first->indicator()->_boxColor(), QColor::fromRgba(0xFFFF0000));

    click(inlineButton(item(page, "2"), 0));
    popup = popupOver(item(page, "3"));
    ASSERT_TRUE(popup);
    click(popupButton(popup, VotingResult::kAbstention));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return item(page, "3")->option()->vote == VotingResult::kAbstention; }, kWait));

    // At most 200 characters go into a comment field.
    type(first->commentBox()->field(), QString(205, u'x'));
    // Of the 205 characters typed the last five are dropped, both in the field and in the option's
    // comment, which follows the field.
    EXPECT_EQ(first->commentBox()->field()->text().size(), 200);
    EXPECT_EQ(first->option()->comment->text, QString(200, u'x'));
    // A complete ballot without two required comments: the question names
    // them, and the user may send it anyway; the server then refuses it,
    // naming the first.
    type(item(page, "3")->commentBox()->field(), QStringLiteral("   "));
    // Option 2 has a vote but no comment, and option 3 only blanks. Both are named, so blanks
    // count as a missing comment here as well.
    click(page->sendButton());
    QMessageBox* box = dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(),
              QStringLiteral("Der erforderliche Kommentar fehlt bei: „Sommer“, „Herbst“.\n\n"
                             "Möchtest Du den Stimmzettel dennoch absenden?"));
    click(button(box, QStringLiteral("JA")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return page->controller()->errorMessage.has_value(); }, kWait));
    EXPECT_EQ(page->controller()->errorMessage->text,
              QStringLiteral("Kommentar erforderlich für die Option „Sommer“ (Code: 57)"));
    // After the refusal the ballot stays open with its votes, so only the missing comments have to
    // be added before it is sent again.
    EXPECT_EQ(nav.top(), page);
    EXPECT_TRUE(stored("termin").is_null());

    type(item(page, "2")->commentBox()->field(), QStringLiteral("Urlaubszeit"));
    type(item(page, "3")->commentBox()->field(), QStringLiteral("Weiß nicht"));

    sendAndWaitForClose(page);
    // The temporary string lives until the end of the whole expression, so its c_str() stays valid
    // while the entries are built. The comment of option 3 arrives without the blanks typed before
    // it.
    EXPECT_EQ(stored("termin")["votes"],
              Value::array({entry("1", 4, std::string(200, 'x').c_str()),
                            entry("2", 0, "Urlaubszeit"), entry("3", -100, "Weiß nicht")}));
}

// The ballot is sent twice with option 3 unrated: answering NEIN must send nothing, answering JA
// must send it as it is.
TEST_F(VotingPageTest, IncompleteConsensusTenAsksBeforeSending) {
    VotingPage* page = open("ort");
    ASSERT_TRUE(page);
    OptionItem* first = item(page, "1");
    ASSERT_TRUE(first);
    // Unrated on the ten-step scale: white, not grey.
    EXPECT_EQ(first->indicator()->_boxColor(), QColor::fromRgba(0xFFFFFFFF));
    ASSERT_EQ(first->embeddedVoting()->buttons().size(), 12u);  // 0 to 10 and the abstention

    VotePopupPage* popup = popupOver(first);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->arrangement(), VotePopupPage::Arrangement::keypad);
    // The abstention's label is much longer than the numbers on the keypad, so its width is
    // bounded.
    EXPECT_LE(popupButton(popup, -100)->naturalSize().width(), VotePopupPage::kMaxAbstentionWidth);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->fadeAnimation() == nullptr; }, kWait));
    EXPECT_FALSE(screenshot(QStringLiteral("voting_consensus10_popup")).isEmpty());
    click(popupButton(popup, 7));
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->option()->vote == 7; }, kWait));
    // With eleven values from 0 to 10 the colour index equals the value: 7 gives 7.
    EXPECT_EQ(first->indicator()->colourIndex(), 7);
    click(inlineButton(item(page, "2"), 10));

    // The third option is left unrated.
    click(page->sendButton());
    QMessageBox* box = dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Stimmzettel unvollständig"));
    EXPECT_EQ(box->text(), QStringLiteral("Der Stimmzettel ist nicht vollständig ausgefüllt.\n\n"
                                          "Möchtest Du ihn dennoch absenden?"));
    EXPECT_EQ(buttonTexts(box), (QStringList{QStringLiteral("JA"), QStringLiteral("NEIN")}));
    screenshotWithDialog(box, QStringLiteral("voting_incomplete_dialog"));
    click(button(box, QStringLiteral("NEIN")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nav.openDialog() == nullptr; }, kWait));
    EXPECT_EQ(nav.top(), page);
    // NEIN ends the attempt before any request is under way: the screen is not busy and the server
    // holds nothing.
    EXPECT_FALSE(page->controller()->serverResponse.busy);
    EXPECT_TRUE(stored("ort").is_null());

    // The earlier answer is not remembered. The ballot is still incomplete, so the same question
    // comes again.
    click(page->sendButton());
    box = dialog();
    ASSERT_NE(box, nullptr);
    click(button(box, QStringLiteral("JA")));
    // sendAndWaitForClose does not fit here, because the dialog has to be answered between the
    // click and the closing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return nav.depth() == 1; }, kWait));
    // An unrated option is not left out of the ballot; its entry is stored with a null vote.
    EXPECT_EQ(stored("ort")["votes"],
              Value::array({entry("1", 7), entry("2", 10), entry("3", kNone)}));
}

// Choosing one option must clear the previous one, and no click or toggle may leave the ballot
// without a choice once one is made.
TEST_F(VotingPageTest, SingleChoiceKeepsOneRadioButton) {
    VotingPage* page = open("vorstand");
    ASSERT_TRUE(page);
    OptionItem* second = item(page, "2");
    OptionItem* third = item(page, "3");
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->rowTitle()->text(), QStringLiteral("Deine Auswahl (max: 1)"));
    // Votings by choice have no row of inline buttons; the vote is given through choice() alone.
    EXPECT_EQ(second->embeddedVoting(), nullptr);
    ASSERT_TRUE(qobject_cast<QRadioButton*>(second->choice()));
    // The text under a name is heard with the option's radio button; without
    // a link in it, it is no stop of the Tab key.
    OptionItem* first = item(page, "1");
    ASSERT_NE(first->subtitleLabel(), nullptr);
    EXPECT_FALSE(first->subtitleLabel()->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(first->choice()->accessibleDescription(), QStringLiteral("Seit 2019 im Verein"));

    click(second->choice());
    EXPECT_TRUE(second->choice()->isChecked());
    click(third->choice());
    EXPECT_FALSE(second->choice()->isChecked());
    EXPECT_TRUE(third->choice()->isChecked());
    // A second click on the chosen one keeps it chosen.
    click(third->choice());
    EXPECT_TRUE(third->choice()->isChecked());
    // So does an assistive tool's toggle; on another one it chooses that.
    toggle(third->choice());
    EXPECT_TRUE(third->choice()->isChecked());
    toggle(second->choice());
    EXPECT_TRUE(second->choice()->isChecked());
    EXPECT_FALSE(third->choice()->isChecked());
    // Goes back to option 3 after the toggles, as that is the choice the stored ballot is compared
    // with.
    click(third->choice());
    EXPECT_FALSE(screenshot(QStringLiteral("voting_single_choice")).isEmpty());

    sendAndWaitForClose(page);  // one vote is complete: no question
    // Options that are not chosen are stored with a null vote, not with 0.
    EXPECT_EQ(stored("vorstand")["votes"],
              Value::array({entry("1", kNone), entry("2", kNone), entry("3", 1)}));
}

// With a maximum of two, the third tick is refused by mouse and by toggle alike. Both times the
// check box and the option's vote must agree that nothing was ticked.
TEST_F(VotingPageTest, MultipleChoiceRefusesATickBeyondTheLimit) {
    VotingPage* page = open("beirat");
    ASSERT_TRUE(page);
    EXPECT_EQ(item(page, "1")->rowTitle()->text(), QStringLiteral("Deine Auswahl (max: 2)"));
    ASSERT_TRUE(qobject_cast<QCheckBox*>(item(page, "1")->choice()));
    click(item(page, "1")->choice());
    click(item(page, "2")->choice());
    click(item(page, "3")->choice());
    QMessageBox* box = dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Zu viele Optionen"));
    EXPECT_EQ(box->text(),
              QStringLiteral("Anzahl der Optionen überschritten. \n\nMaximale Anzahl: 2"));
    EXPECT_FALSE(item(page, "3")->choice()->isChecked());
    EXPECT_FALSE(item(page, "3")->option()->vote);
    // Takes the first button whatever its text. If there were none, value(0) would give null and
    // click() would report it.
    click(box->buttons().value(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nav.openDialog() == nullptr; }, kWait));
    // An assistive tool's toggle meets the same limit: refused and shown unticked.
    toggle(item(page, "3")->choice());
    box = dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(item(page, "3")->choice()->isChecked());
    EXPECT_FALSE(item(page, "3")->option()->vote);
    click(box->buttons().value(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nav.openDialog() == nullptr; }, kWait));

    // Unticking makes room under the limit: options 1 and 2 were ticked, now only 2 is, so option
    // 4 can be added without a dialog.
    toggle(item(page, "1")->choice());  // untick
    EXPECT_FALSE(item(page, "1")->option()->vote);
    click(item(page, "4")->choice());
    EXPECT_FALSE(item(page, "1")->choice()->isChecked());
    EXPECT_TRUE(item(page, "4")->choice()->isChecked());
    EXPECT_FALSE(screenshot(QStringLiteral("voting_multiple_choice")).isEmpty());

    sendAndWaitForClose(page);  // multiple choice is never asked about
    EXPECT_EQ(stored("beirat")["votes"],
              Value::array({entry("1", kNone), entry("2", 1), entry("3", kNone), entry("4", 1)}));
}

// Whether a comment is sent depends on its box being open when the ballot goes out. Option 3 is
// left open with text, option 5 is closed with text and option 4 is open with blanks.
TEST_F(VotingPageTest, OptionCommentsAreSentWhileOpen) {
    VotingPage* page = open("projekte");
    ASSERT_TRUE(page);
    EXPECT_EQ(item(page, "1")->rowTitle()->text(), QStringLiteral("Deine Auswahl"));
    // In this voting only the options take comments, so the ballot has no box of its own for the
    // voting.
    EXPECT_EQ(page->votingCommentBox(), nullptr);
    click(item(page, "1")->choice());
    click(item(page, "3")->choice());

    CommentBoxForOption* written = item(page, "3")->commentBox();
    ASSERT_NE(written, nullptr);
    click(written->toggleButton());
    // Opened, the box hands the focus to its new text field.
    EXPECT_EQ(nav.focusWidget(), written->field()->editor());
    type(written->field(), QStringLiteral(" Für die Jugend "));
    // Written, then discarded: kept in the box, not sent.
    CommentBoxForOption* discarded = item(page, "5")->commentBox();
    ASSERT_NE(discarded, nullptr);
    click(discarded->toggleButton());
    type(discarded->field(), QStringLiteral("verworfen"));
    // Discarding only closes the box. Opening it once more below brings the text back, and the
    // last click closes it again so that the text is not sent.
    click(discarded->toggleButton());
    EXPECT_FALSE(discarded->fieldCard()->isVisible());
    EXPECT_EQ(discarded->toggleButton()->text(), QStringLiteral("Kommentar verfassen"));
    click(discarded->toggleButton());
    EXPECT_EQ(discarded->field()->text(), QStringLiteral("verworfen"));
    click(discarded->toggleButton());
    // Blanks only, open: sent as nothing.
    CommentBoxForOption* blank = item(page, "4")->commentBox();
    click(blank->toggleButton());
    type(blank->field(), QStringLiteral("   "));
    // Only scrolls for the picture, as typing into option 4 has moved the view on.
    page->body()->ensureWidgetVisible(written);
    EXPECT_FALSE(screenshot(QStringLiteral("voting_comments")).isEmpty());

    sendAndWaitForClose(page);
    // Of the three comments only option 3 has text, without its outer blanks. The closed one and
    // the blank one arrive as null, just like those that were never opened.
    EXPECT_EQ(
        stored("projekte")["votes"],
        Value::array({entry("1", 1, ""), entry("2", kNone, ""), entry("3", 1, "Für die Jugend"),
                      entry("4", kNone, ""), entry("5", kNone, "")}));
}

// Four visits to the same voting: unchanged, changed but not sent, changed and sent from the
// dialog, and without an account. Votes live in the Voting object, so each visit begins with what
// the one before left there.
TEST_F(VotingPageTest, LeavingAChangedBallotOffersToSendIt) {
    // Held for the whole test so that each open() gets the same object and the vote survives the
    // closing of the page.
    const std::shared_ptr<Voting> satzung = voting("satzung");
    VotingPage* page = open(satzung, meeting.account);
    ASSERT_TRUE(page);
    // Unchanged: the screen closes at once.
    click(page->appBar()->backButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return nav.depth() == 1; }, kWait));
    EXPECT_EQ(nav.openDialog(), nullptr);

    page = open(satzung, meeting.account);
    click(inlineButton(item(page, "1"), 0));
    click(page->appBar()->backButton());
    QMessageBox* box = dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Stimmzettel verlassen, ohne ihn abzusenden?"));
    // Only the beginning and one passage around the line break are compared, not the whole text.
    EXPECT_TRUE(box->text().startsWith(
        QStringLiteral("Wenn Du Deinen Stimmzettel jetzt noch nicht absenden möchtest, kannst "
                       "Du das später nachholen. Du kannst")));
    EXPECT_TRUE(box->text().contains(QStringLiteral("erneut absenden.\r\nDeine bisherigen")));
    EXPECT_EQ(buttonTexts(box),
              (QStringList{QStringLiteral("Absenden"), QStringLiteral("Nicht absenden")}));
    click(button(box, QStringLiteral("Nicht absenden")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nav.depth() == 1; }, kWait));
    EXPECT_TRUE(stored("satzung").is_null());

    // The vote stays in the voting; sending from the dialog closes the
    // screen once, and the page under it stays.
    page = open(satzung, meeting.account);
    // The thumb down comes from the vote 0 given on the previous visit, which was never sent.
    EXPECT_EQ(item(page, "1")->indicator()->_boxIcon(), VotingIconWidget::Symbol::thumbDown);
    click(inlineButton(item(page, "1"), 1));
    click(page->appBar()->backButton());
    box = dialog();
    ASSERT_NE(box, nullptr);
    click(button(box, QStringLiteral("Absenden")));
    // Waits for the stored ballot first and for the closing second, so a failure tells which of
    // the two did not happen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stored("satzung").is_null(); }, kWait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nav.depth() == 1; }, kWait));
    // Gives a second close, if there were one, time to take effect; it would remove the page
    // underneath and the depth would no longer be 1.
    QTest::qWait(50);
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(stored("satzung")["votes"], Value::array({entry("1", 1)}));

    // Without an account: nothing to send, no question on leaving.
    page = open(satzung, nullptr);
    EXPECT_EQ(page->sendButton(), nullptr);
    // The ballot is changed here as well, which shows that the missing account alone keeps the
    // question from coming up.
    click(inlineButton(item(page, "1"), 0));
    click(page->appBar()->backButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return nav.depth() == 1; }, kWait));
    EXPECT_EQ(nav.openDialog(), nullptr);
}

TEST_F(VotingPageTest, OptionsMissingFromTheListAreFetched) {
    // A voting as a list may deliver it: rules that take option comments,
    // but no options.
    auto bare = std::make_shared<Voting>(*voting("haushalt"));
    // Only the copy loses its options. The event's own voting keeps its list, and the copy has the
    // same id, so the ballot is still stored under "haushalt".
    bare->options.clear();
    // Has to exist before the page opens, because the messages checked below are logged while the
    // ballot loads its options.
    LogCapture log;
    VotingPage* page = open(bare, meeting.account);
    ASSERT_TRUE(page);
    // The page opens without options and receives them later, so the number of items is waited for
    // rather than read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->optionItems().size() == 3u; }, kWait));
    EXPECT_TRUE(log.contains(QStringLiteral("options: 3")));
    // Both a missing message and one with an empty text count as no error.
    EXPECT_FALSE(page->controller()->errorMessage &&
                 !page->controller()->errorMessage->text.isEmpty());
    // They get the comment boxes their rules ask for, closed while no vote
    // requires them: an empty comment each.
    for (OptionItem* each : page->optionItems()) {
        EXPECT_NE(each->commentBox(), nullptr);
    }
    EXPECT_NE(page->votingCommentBox(), nullptr);  // the voting's own comment stays
    click(inlineButton(item(page, "1"), 0));
    click(inlineButton(item(page, "2"), 1));
    click(inlineButton(item(page, "3"), VotingResult::kAbstention));
    sendAndWaitForClose(page);
    EXPECT_EQ(stored("haushalt")["votes"],
              Value::array({entry("1", 0, ""), entry("2", 1, ""), entry("3", -100, "")}));

    // A multiple choice as the server's own list leaves its options out.
    ASSERT_TRUE(demo.setListedOptions(kAlpha, kMeeting, QStringLiteral("beirat"), false));
    // The votings are requested again after the server was told to leave the options out, and
    // "beirat" is looked up only afterwards, so that it comes from the new list.
    ASSERT_TRUE(QCoro::waitFor(meeting.event->sVotingListRequest(meeting.server, meeting.account))
                    .isOk(QStringLiteral("test")));
    const std::shared_ptr<Voting> board = voting("beirat");
    // Makes sure that the list really came without options; otherwise the rest would pass without
    // any fetching.
    ASSERT_TRUE(board && board->options.empty());
    page = open(board, meeting.account);
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->optionItems().size() == 4u; }, kWait));
    QApplication::processEvents();  // the new option cards take their places
    EXPECT_EQ(item(page, "1")->rowTitle()->text(), QStringLiteral("Deine Auswahl (max: 2)"));
    click(item(page, "1")->choice());
    click(item(page, "4")->choice());
    EXPECT_TRUE(item(page, "4")->choice()->isChecked());
    sendAndWaitForClose(page);
    EXPECT_EQ(stored("beirat")["votes"],
              Value::array({entry("1", 1), entry("2", kNone), entry("3", kNone), entry("4", 1)}));

    // Without an account the request cannot be signed: no options, no error.
    auto unsigned_ = std::make_shared<Voting>(*voting("ort"));
    unsigned_->options.clear();
    page = open(unsigned_, nullptr);
    ASSERT_TRUE(page);
    // There is no event to wait for when nothing is supposed to happen, so a fixed time is given
    // in which options or an error could have appeared.
    QTest::qWait(200);
    EXPECT_TRUE(page->optionItems().empty());
    EXPECT_FALSE(page->controller()->errorMessage);
    EXPECT_TRUE(log.contains(QStringLiteral("_initDetailsRequest: no account")));
}

// The server fails on the first attempt. The vote must survive on the screen, the account must not
// count as having voted, and the same ballot must go through on a second send without being filled
// in again.
TEST_F(VotingPageTest, ARefusedBallotStaysOnTheScreen) {
    VotingPage* page = open("satzung");
    ASSERT_TRUE(page);
    click(inlineButton(item(page, "1"), VotingResult::kAbstention));
    ASSERT_TRUE(demo.injectFault(
        {QStringLiteral("http-500"), QStringLiteral("/alpha"), QStringLiteral("ballot"), 1}));
    click(page->sendButton());
    // Checked directly after the click, before any further wait lets the answer come in. The
    // button has to turn busy within the click itself.
    EXPECT_TRUE(page->sendButton()->isBusy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->sendButton()->isBusy(); }, kWait));
    EXPECT_EQ(nav.top(), page);
    ASSERT_TRUE(page->controller()->errorMessage);
    EXPECT_EQ(page->controller()->errorMessage->text,
              QStringLiteral("[ERROR]: statusCode is: 500!"));
    // The controller's message reaches the snack bar separately, so the bar is waited for even
    // though the message is already there.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return page->snackBar()->message() == page->controller()->errorMessage->text; },
        kWait));
    EXPECT_TRUE(page->sendButton()->isEnabled());
    EXPECT_EQ(item(page, "1")->option()->vote, VotingResult::kAbstention);
    EXPECT_FALSE(meeting.account->isVoted(*voting("satzung")));

    sendAndWaitForClose(page);
    EXPECT_EQ(stored("satzung")["votes"], Value::array({entry("1", -100)}));
}

// Whether the inline buttons are shown depends on the slow-machine setting and on the shape of the
// window. The test switches both and asks for the item anew each time, as the row comes and goes.
TEST_F(VotingPageTest, SlowMachineMenuAndNarrowScreens) {
    VotingPage* page = open("termin");
    ASSERT_TRUE(page);
    EXPECT_NE(item(page, "1")->embeddedVoting(), nullptr);

    click(page->menuButton());
    auto* menu = page->menuButton()->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, kWait));
    // Found by its object name, so the lookup does not depend on the visible text, which is
    // compared separately.
    auto* slow = menu->findChild<QCheckBox*>(QStringLiteral("slowMachine"));
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(slow->text(), QStringLiteral("Vereinfachte Darstellung (schneller)"));
    EXPECT_FALSE(slow->isChecked());
    // Clicked directly rather than through click(), because the check box lies in the menu and not
    // in the ballot's scroll area.
    QTest::mouseClick(slow, Qt::LeftButton);
    // The setting is kept in the home controller, not in the ballot, so it also holds for the next
    // ballot opened below.
    EXPECT_TRUE(home.controller->slowMachine);
    EXPECT_EQ(home.controller->getSlowMachine(), true);
    EXPECT_FALSE(menu->isVisible());

    // Slow machine: no inline row for five steps, a pop-up without fading,
    // buttons without their own elevation.
    EXPECT_EQ(item(page, "1")->embeddedVoting(), nullptr);
    VotePopupPage* popup = popupOver(item(page, "1"));
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->fadesIn());
    EXPECT_EQ(popup->fadeAnimation(), nullptr);
    click(popup->body(), QPoint(4, 4));
    EXPECT_EQ(nav.top(), page);
    click(page->appBar()->backButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return nav.depth() == 1; }, kWait));

    page = open("ort");
    EXPECT_EQ(item(page, "1")->embeddedVoting(), nullptr);
    home.controller->setSlowMachine(false);
    page->controller()->updateMe();
    EXPECT_NE(item(page, "1")->embeddedVoting(), nullptr);
    // On a phone held upright the ten steps only open in the pop-up.
    page->controller()->desktopPlatform = false;
    // Taller than wide, like a phone held upright. Further down the window becomes 1000 by 600
    // with desktopPlatform still off, so the new size alone brings the inline row back.
    nav.resize(420, 760);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return item(page, "1")->embeddedVoting() == nullptr; }, kWait));
    // With the inline row gone the tap on the indicator is the way to vote. In the voting with
    // three steps the indicator has no such action.
    EXPECT_TRUE(item(page, "1")->indicator()->hasTapAction());
    nav.resize(1000, 600);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return item(page, "1")->embeddedVoting() != nullptr; }, kWait));
}

}  // namespace

namespace {

// Texts under an option come from the server: shown as text, with their web
// and mail addresses as links, never as markup of their own.
TEST(OptionItemText, AddressesBecomeLinksAndMarkupStaysText) {
    VotingOption option;
    // The outer blanks are there to be trimmed. The tags must come through unchanged at this
    // stage, because escaping is left to linkified().
    option.clientData.shortDescription = QStringLiteral("  <b>Neu</b> & mehr  ");
    option.clientData.linkUrl = QStringLiteral("https://example.org/a?b=1&c=2");
    // The description and the link are joined by a line break, which linkified() later turns into
    // a <br>.
    EXPECT_EQ(VotingController::optionSubtitle(option),
              QStringLiteral("<b>Neu</b> & mehr\nWeitere Informationen: "
                             "https://example.org/a?b=1&c=2"));
    // Pairs of input and expected markup. The ampersand is escaped both in the link's target and
    // in its text, the full stop after an address stays outside the link, an address without a
    // scheme gets one, and a mail address gets its own kind of link.
    const struct {
        const char* text;
        const char* html;
    } cases[] = {
        {"<b>Neu</b> & mehr", "&lt;b&gt;Neu&lt;/b&gt; &amp; mehr"},
        {"Siehe https://example.org/a?b=1&c=2.",
         "Siehe <a href=\"https://example.org/a?b=1&amp;c=2\">https://example.org/a?b=1&amp;c=2"
         "</a>."},
        {"www.example.org\nFragen: info@example.org",
         "<a href=\"https://www.example.org\">www.example.org</a><br>Fragen: "
         "<a href=\"mailto:info@example.org\">info@example.org</a>"},
        {"\"><script>x</script>", "&quot;&gt;&lt;script&gt;x&lt;/script&gt;"},
    };
    for (const auto& each : cases) {
        // Adds the input text to a failure message, as the loop would otherwise not tell which
        // pair failed.
        SCOPED_TRACE(each.text);
        EXPECT_EQ(OptionItem::linkified(QString::fromUtf8(each.text)),
                  QString::fromUtf8(each.html));
    }
}

}  // namespace
