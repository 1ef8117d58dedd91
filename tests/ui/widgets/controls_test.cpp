/*
 * Drives the form controls the way a user does, with mouse clicks and key presses on a window that
 * is really shown, and checks what they display or run afterwards. The fixture's window takes over
 * the control under test and deletes it at the end, so tests create controls with plain new and
 * keep raw pointers. The theme is applied once, before the first fixture test, because colours and
 * scroll bar shapes come from it. The width calculation needs no window and is tested without the
 * fixture.
 */
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/button_submit.h"
#include "ui/widgets/field_box_max_width.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/masked_input_validator.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class ControlsTest : public ::testing::Test {
protected:
    // Needs a QApplication that already exists when the suite starts, since the cast result is
    // dereferenced at once.
    static void SetUpTestSuite() { Theme::apply(*qobject_cast<QApplication*>(qApp)); }

    // A shown window holding `child`, so that clicks and visibility are real.
    QWidget* window(QWidget* child) {
        // A second call within one test deletes the earlier window together with the control in
        // it.
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        // Adding to an installed layout reparents the child to the window, which owns it from here
        // on.
        layout->addWidget(child);
        window_->resize(400, 120);
        window_->show();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return window_.get();
    }

    std::unique_ptr<QWidget> window_;
};

TEST_F(ControlsTest, ButtonSubmitRunsOnlyWhenAllowedAndNotBusy) {
    auto* button = new ButtonSubmit(QStringLiteral("Senden"));
    window(button);
    int runs = 0;
    button->setAction([&runs] { ++runs; });

    EXPECT_FALSE(button->isEnabled());  // not allowed yet
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 0);

    button->setAllowed(true);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(button->busyIndicator()->isVisible());

    button->setBusy(true);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->busyIndicator()->isVisible());
    EXPECT_TRUE(button->busyIndicator()->isSpinning());
    EXPECT_TRUE(button->label()->isVisible());
    // Indicator and label share the centre of the button.
    const QPoint indicatorCentre =
        button->busyIndicator()->mapTo(button, button->busyIndicator()->rect().center());
    // QRect centres are whole numbers, so even and odd sizes can differ by a pixel on each axis; a
    // distance of 2 allows for that.
    EXPECT_LE((indicatorCentre - button->rect().center()).manhattanLength(), 2);
    // Mouse and keyboard are separate ways to trigger a button. The count must stay at the 1 left
    // by the earlier allowed click.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(runs, 1);

    button->setBusy(false);
    button->setAction({});
    EXPECT_FALSE(button->isEnabled());  // allowed, but nothing to run
}

TEST_F(ControlsTest, ObscuredFieldSwitchesOnEachPress) {
    auto* plain = new TextFieldWidget({.labelText = QStringLiteral("Name")});
    EXPECT_EQ(plain->showHideButton(), nullptr);

    auto* field = new TextFieldWidget(
        {.labelText = QStringLiteral("Passwort"), .obscure = true, .obscuringCharacter = u'*'});
    window(field);
    ASSERT_NE(field->showHideButton(), nullptr);
    EXPECT_TRUE(field->isTextHidden());
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Password);
    field->setText(QStringLiteral("abc"));
    EXPECT_EQ(field->lineEdit()->displayText(), QStringLiteral("***"));

    QTest::mouseClick(field->showHideButton(), Qt::LeftButton);
    EXPECT_FALSE(field->isTextHidden());
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(field->showHideButton(), Qt::LeftButton);
    EXPECT_TRUE(field->isTextHidden());
    // Never added to a layout, so no parent deletes it.
    delete plain;
}

TEST_F(ControlsTest, MaskedFieldFormatsWhileTyping) {
    auto* field = new TextFieldWidget(
        {.labelText = QStringLiteral("Code"),
         .inputFormatter = new MaskedInputValidator(QStringLiteral("####-####"))});
    window(field);
    QSignalSpy changed(field, &TextFieldWidget::changed);
    QLineEdit* edit = field->lineEdit();
    edit->setFocus();

    // Four digits fill the first group and the fifth brings the dash with it, giving six
    // characters and the cursor behind the last one.
    QTest::keyClicks(edit, QStringLiteral("12345"));
    EXPECT_EQ(edit->text(), QStringLiteral("1234-5"));
    EXPECT_EQ(edit->cursorPosition(), 6);
    // Has to stop the test here, since last() on an empty spy is invalid.
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("1234-5"));

    // Removing the 5 would leave 1234- with a dangling dash, so the dash goes too and the cursor
    // ends at 4.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("1234"));
    EXPECT_EQ(edit->cursorPosition(), 4);

    // A dash typed by hand is not doubled, 5678 fills the second group, and 999 is dropped because
    // the mask is full at nine characters.
    QTest::keyClicks(edit, QStringLiteral("-5678999"));
    EXPECT_EQ(edit->text(), QStringLiteral("1234-5678"));
}

TEST(FieldBoxMaxWidthTest, ShareOfTheWindowUpTo1700) {
    // 1000 gives 800, a share of 80 percent; at that share 3000 would give 2400, so the limit of
    // 1700 applies. With true, 400 gives 368, which is 92 percent.
    EXPECT_EQ(fieldBoxMaxWidth(3000, false), 1700);
    EXPECT_EQ(fieldBoxMaxWidth(1000, false), 800);
    EXPECT_DOUBLE_EQ(fieldBoxMaxWidth(400, true), 368);
}

TEST_F(ControlsTest, LoaderBoxCoversBodyWhileBusy) {
    auto* body = new ButtonSubmit(QStringLiteral("Weiter"));
    int runs = 0;
    body->setAllowed(true);
    body->setAction([&runs] { ++runs; });
    LoaderBox* box = Widgets::loaderBox(body, true);
    window(box);
    EXPECT_TRUE(box->isBusy());
    // Mapped to the window because childAt expects coordinates of the widget it is called on.
    const QPoint centre = body->mapTo(window_.get(), body->rect().center());
    // The cover takes the click meant for the body.
    QWidget* hit = window_->childAt(centre);
    ASSERT_NE(hit, nullptr);
    // A hit on a child of the body, such as its label, would also mean that the body is uncovered.
    EXPECT_FALSE(hit == body || body->isAncestorOf(hit));
    QTest::mouseClick(hit, Qt::LeftButton);
    EXPECT_EQ(runs, 0);

    box->setBusy(false);
    // childAt skips hidden widgets and those transparent for the mouse, so getting the body itself
    // shows that the cover is gone and nothing inside the body catches the click.
    EXPECT_EQ(window_->childAt(centre), body);
    QTest::mouseClick(body, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
}

// The handle of a screen's scroll bar stands out from its groove as the focus
// ring does from its surface, drawn for real.
TEST_F(ControlsTest, ScrollBarHandleStandsOutFromItsGroove) {
    auto* tall = new QWidget;
    tall->setMinimumHeight(2000);
    auto* body = new ScrollBody({tall});
    window(body)->resize(400, 300);
    QScrollBar* bar = body->verticalScrollBar();
    // The range is known only after the layout has run, so this keeps the event loop going until
    // it is.
    QTRY_VERIFY(bar->maximum() > 0);
    // Filled by hand because the scroll bar's own initStyleOption is protected. Position, range
    // and page step decide where the style places the handle.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    option.subControls = QStyle::SC_All;
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarSlider, bar);
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarGroove, bar);
    // The groove is sampled halfway between the two bottom edges, so this margin keeps the sample
    // at least five pixels away from the handle.
    ASSERT_LT(handle.bottom() + 10, groove.bottom());  // at the top, groove below it

    const QImage drawn = bar->grab().toImage();
    const double scale = drawn.devicePixelRatio();
    // Rectangles are in logical units but the image is in device pixels: at a ratio of 2, point
    // (5, 20) is read at (10, 40).
    const auto pixel = [&](QPoint at) {
        return drawn.pixel(int(at.x() * scale), int(at.y() * scale));
    };
    const QRgb handleColour = pixel(handle.center());
    const QRgb grooveColour =
        pixel(QPoint(groove.center().x(), (handle.bottom() + groove.bottom()) / 2));
    EXPECT_GE(FocusRing::contrast(handleColour, grooveColour), FocusRing::minContrast)
        << std::hex << handleColour << " on " << grooveColour;
}

}  // namespace
