// The focus ring: enough contrast against every surface of the theme, and
// drawn for real around the control with the focus, in white on the dark
// error bar.

#include "ui/widgets/focus_ring.h"

#include "ui/voting/option_item.h"
#include "ui/voting/vote_controls/vote_popup_page.h"
#include "ui/widgets/button_sub.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Layers that lie over another colour are first combined with what is beneath them through
// FocusRing::over(), so the ring is measured against the mixed colour the user sees and not
// against the layer alone.
TEST(FocusRingColour, StandsOutFromEverySurfaceOfTheTheme) {
    struct Surface {
        const char* name;
        QRgb color;
    };
    const Surface surfaces[] = {
        {"screen", Theme::background},
        {"card", Theme::cardBackground},
        {"title bar", Theme::appBarBackground},
        {"option card", OptionItem::cardColor},
        {"busy cover", FocusRing::over(Theme::overlay, Theme::cardBackground)},
        {"pop-up veil", FocusRing::over(VotePopupPage::veilColor, Theme::background)},
        {"error bar", Theme::snackBarBackground},
    };
    for (const Surface& surface : surfaces) {
        const QRgb ring = FocusRing::colorOn(surface.color);
        EXPECT_GE(FocusRing::contrast(ring, surface.color), FocusRing::minContrast) << surface.name;
    }
    // Known pairs of the contrast formula: black on white is 21:1, a colour on itself 1:1.
    EXPECT_NEAR(FocusRing::contrast(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0, 1e-9);
    EXPECT_NEAR(FocusRing::contrast(Theme::error, Theme::error), 1.0, 1e-9);
    // Black and white come out right even with a wrong gamma curve, because 0 and 1 map to
    // themselves; a middle grey does not. Its relative luminance is about 0.181, so (1 + 0.05) /
    // (0.181 + 0.05) gives about 4.54.
    EXPECT_NEAR(FocusRing::contrast(qRgb(0x76, 0x76, 0x76), qRgb(255, 255, 255)), 4.54, 0.01);
}

class FocusRingTest : public ::testing::Test {
protected:
    // The cast result is dereferenced unchecked, so a QApplication must exist before the suite
    // starts.
    static void SetUpTestSuite() { Theme::apply(*qobject_cast<QApplication*>(qApp)); }

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        // The wide margin leaves free window area beside the buttons: the ring is drawn outside
        // its control, and drawnLeftOf() reads a pixel there.
        layout->setContentsMargins(40, 40, 40, 40);
        first = new QPushButton(QStringLiteral("Erste"));
        second = new QPushButton(QStringLiteral("Zweite"));
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addStretch();
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // Keyboard focus takes effect in the active window only. A failed ASSERT in SetUp() keeps
        // the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The ring's colour where the ring lies: just outside the control's
    // left edge, half way down.
    QColor drawnLeftOf(QWidget* control) {
        QCoreApplication::processEvents();
        const QImage image = window.grab().toImage();
        // Aims at the middle of the ring's left side. With a gap of 2 and a thickness of 3, the
        // ring would cover the pixels 3 to 5 left of the control, and 2 + 3 / 2 + 1 reads the
        // fourth.
        const QPoint at = control->mapTo(&window, QPoint(0, control->height() / 2)) -
                          QPoint(FocusRing::gap + FocusRing::thickness / 2 + 1, 0);
        // The grabbed image has device pixels, the point is in logical ones: at a ratio of 2, (36,
        // 60) is read at (72, 120).
        return image.pixelColor(at * image.devicePixelRatio());
    }

    QWidget window;
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
};

TEST_F(FocusRingTest, FollowsTheFocusAroundTheControl) {
    first->setFocus(Qt::TabFocusReason);
    FocusRing* ring = FocusRing::of(&window);
    ASSERT_NE(ring, nullptr);
    QTRY_COMPARE(ring->target(), first);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->color(), FocusRing::darkColor);
    EXPECT_TRUE(ring->geometry().contains(first->geometry()));
    EXPECT_EQ(drawnLeftOf(first), QColor::fromRgba(FocusRing::darkColor));

    QTest::keyClick(first, Qt::Key_Tab);
    QTRY_COMPARE(ring->target(), second);
    EXPECT_TRUE(ring->geometry().contains(second->geometry()));
    EXPECT_FALSE(ring->geometry().intersects(first->geometry()));
    EXPECT_EQ(drawnLeftOf(second), QColor::fromRgba(FocusRing::darkColor));
    EXPECT_NE(drawnLeftOf(first), QColor::fromRgba(FocusRing::darkColor));

    // It moves with its control.
    second->move(second->pos() + QPoint(30, 0));
    QTRY_VERIFY(ring->geometry().contains(second->geometry()));

    // Qt may pass the focus on when the focused control is hidden, so both outcomes are accepted:
    // no ring at all, or a ring around another control.
    second->hide();
    QTRY_VERIFY(!ring->isVisible() || ring->target() != second);
}

TEST_F(FocusRingTest, WhiteOnTheErrorBar) {
    auto* bar = new ErrorMessageSnackBar(&window, 5000ms);
    ServerResponse response;
    response.setErrorMessage(QStringLiteral("Zeitüberschreitung"));
    bar->setError(response);
    // A control that is not visible yet cannot take the focus at once, so the button is focused
    // only after the bar has appeared.
    QTRY_VERIFY(bar->isVisible());

    bar->copyButton()->setFocus(Qt::TabFocusReason);
    FocusRing* ring = FocusRing::of(&window);
    ASSERT_NE(ring, nullptr);
    QTRY_COMPARE(ring->target(), static_cast<QWidget*>(bar->copyButton()));
    EXPECT_EQ(ring->color(), FocusRing::lightColor);
    EXPECT_GE(FocusRing::contrast(ring->color(), FocusRing::surfaceAround(bar->copyButton())),
              FocusRing::minContrast);
    EXPECT_EQ(drawnLeftOf(bar->copyButton()), QColor::fromRgba(FocusRing::lightColor));
}

}  // namespace
