// The busy cover: Tab does not reach the controls under the cover, the
// focus comes back to where it was (or to the control that replaced it) when
// the cover goes, and the indicator does not lie on the covered body.

#include "ui/widgets/loader_box.h"

#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class LoaderBoxKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Theme::apply(*qobject_cast<QApplication*>(qApp)); }

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        before = new QPushButton(QStringLiteral("davor"));
        layout->addWidget(before);
        body = new QWidget;
        bodyLayout = new QVBoxLayout(body);
        for (const char* name : {"first", "second"}) {
            addToBody(QString::fromLatin1(name));
        }
        box = new LoaderBox(body);
        layout->addWidget(box);
        after = new QPushButton(QStringLiteral("danach"));
        layout->addWidget(after);
        window.resize(300, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QPushButton* addToBody(const QString& name) {
        auto* button = new QPushButton(name);
        button->setObjectName(name);
        bodyLayout->addWidget(button);
        return button;
    }
    QPushButton* inBody(const char* name) const {
        return body->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Every control Tab reaches from the focused one in one round.
    static QList<QWidget*> tabRound() {
        QList<QWidget*> reached;
        for (int presses = 0; presses < 8; ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        return reached;
    }

    QWidget window;
    QPushButton* before = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* bodyLayout = nullptr;
    LoaderBox* box = nullptr;
    QPushButton* after = nullptr;
};

TEST_F(LoaderBoxKeys, TabSkipsTheCoveredBodyAndTheFocusReturns) {
    EXPECT_TRUE(tabRound().contains(inBody("second")));
    inBody("second")->setFocus(Qt::TabFocusReason);

    box->setBusy(true);
    EXPECT_FALSE(body->isAncestorOf(QApplication::focusWidget()));
    const QList<QWidget*> reached = tabRound();
    EXPECT_TRUE(reached.contains(before) && reached.contains(after));
    EXPECT_FALSE(reached.contains(inBody("first")) || reached.contains(inBody("second")));

    // The user moved on meanwhile: the focus stays there.
    box->setBusy(false);
    EXPECT_EQ(QApplication::focusWidget(), reached.last());

    // Else it comes back.
    inBody("second")->setFocus(Qt::TabFocusReason);
    box->setBusy(true);
    box->setBusy(false);
    EXPECT_EQ(QApplication::focusWidget(), inBody("second"));
}

TEST_F(LoaderBoxKeys, ARedrawUnderTheCoverHandsTheFocusToTheNewControl) {
    inBody("second")->setFocus(Qt::TabFocusReason);
    box->setBusy(true);
    delete inBody("second");
    QPushButton* fresh = addToBody(QStringLiteral("second"));
    box->setBusy(false);
    EXPECT_EQ(QApplication::focusWidget(), fresh);
}

// The indicator has a band of its own: the title at the top of a covered
// body stays readable under the translucent layer.
TEST_F(LoaderBoxKeys, TheIndicatorLiesAboveTheCoveredBodyNotOnIt) {
    const auto inBox = [this](const QWidget* widget) {
        return QRect(widget->mapTo(box, QPoint(0, 0)), widget->size());
    };
    EXPECT_EQ(inBox(body).top(), 0);
    box->setBusy(true);
    QTRY_VERIFY(box->findChild<BusyIndicator*>()->isVisible());
    const QRect indicator = inBox(box->findChild<BusyIndicator*>());
    EXPECT_GT(indicator.top(), 0);
    EXPECT_FALSE(indicator.intersects(inBox(body)))
        << indicator.bottom() << " " << inBox(body).top();
    EXPECT_FALSE(indicator.intersects(inBox(inBody("first"))));
    box->setBusy(false);
    QTRY_COMPARE(inBox(body).top(), 0);
}

}  // namespace
