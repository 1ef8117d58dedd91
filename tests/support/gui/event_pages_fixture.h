#pragma once
// The setting of the event screens' tests: the demo screens' setting with a
// new profile as the current one. Helpers give the profile accounts for
// events and drive the event list's real controls.

#include "support/gui/demo_screens_fixture.h"

#include "controllers/page_requests.h"
#include "support/gui/screenshot.h"
#include "ui/event/event_list_page.h"
#include "ui/event/event_lot_page.h"
#include "ui/shell/page_factory.h"
#include "ui/widgets/loader_box.h"
#include "ui/widgets/my_app_bar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class EventPagesTest : public DemoScreensTest {
protected:
    static inline const QString kPassword = QStringLiteral("Anna-2026!");
    static inline const QString kVerein = QStringLiteral("Verein Alpha e. V.");
    static inline const QString kJugend = QStringLiteral("Jugendgruppe");
    static inline const QString kMeeting = QStringLiteral("verein/mv2025");
    static inline const QString kFestival = QStringLiteral("verein/sommerfest");
    static inline const QString kRetreat = QStringLiteral("verein/klausur");

    EventPagesTest() : DemoScreensTest(QStringLiteral("Anna"), kPassword) {}

    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

    // Redeems `code` for the event as the sign-in does, outside the screens.
    void redeem(const std::shared_ptr<ApiServer>& server, const QString& groupId,
                const QString& eventId, const QString& code) const {
        const std::shared_ptr<VotingEvent> event = listedEvent(server, groupId, eventId);
        ASSERT_TRUE(event);
        const CredentialResponse response =
            QCoro::waitFor(wallet->requestCredentialsFromLot(event, code, server));
        ASSERT_TRUE(response.credentialReceived.value_or(false));
        ASSERT_TRUE(response.keySubmitted.value_or(false));
    }

    // What the profile keeps for a deposited code it could not decrypt: an
    // event account with a participant id and no keys.
    void addUndecryptableMarker(const QString& eventId) const {
        ASSERT_FALSE(wallet->servers.empty());
        auto marker = std::make_shared<Account>(Mode::event);
        marker->userId = QString::number(QDateTime::currentMSecsSinceEpoch());
        marker->eventId = eventId;
        marker->lotCode = QStringLiteral("b64iv:b64cipher");
        wallet->servers.front()->accounts->push_back(marker);
    }

    // The event list of `server` as the window's only page, after its start.
    EventListPage* openList(const std::shared_ptr<ApiServer>& server) {
        nav.setRoot(PageFactory::instance().build(std::make_shared<EventListPageRequest>(server)));
        auto* page = qobject_cast<EventListPage*>(nav.top());
        EXPECT_NE(page, nullptr);
        if (page != nullptr) {
            QTest::qWait(0);  // the start after the first frame
            EXPECT_TRUE(waitFor([page] { return !page->controller()->serverResponse.busy; }));
        }
        return page;
    }

    // Picks the group in the drop-down's list, as the user does.
    static void chooseGroup(EventListPage* page, const QString& name) {
        QComboBox* box = page->groupBox();
        const int index = box->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(waitFor([list] { return list->isVisible(); }));
        // The list ignores a release this soon after opening (the opening
        // click's own); a user's second click comes later.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QRect item = list->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        ASSERT_TRUE(waitFor([page, box, name] {
            return box->currentText() == name && !page->controller()->serverResponse.busy;
        }));
    }

    // Ticks or unticks the filter box by clicking it.
    static void setFilter(QCheckBox* box, bool ticked) {
        if (box->isChecked() != ticked) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
        }
        EXPECT_EQ(box->isChecked(), ticked) << box->text().toStdString();
    }

    static QStringList rowIds(const EventListPage* page) {
        QStringList ids;
        for (const EventRow* row : page->rows()) {
            ids << row->event()->id;
        }
        return ids;
    }

    static EventRow* rowOf(const EventListPage* page, const QString& eventId) {
        for (EventRow* row : page->rows()) {
            if (row->event()->id == eventId) {
                return row;
            }
        }
        return nullptr;
    }

    // A picture of the window once what the last redraw added is laid out
    // and shown (both wait for the event loop).
    void shot(const QString& name) {
        QTest::qWait(50);
        saveScreenshot(&nav, name);
    }

    // The back button of the top page, as the user presses it.
    void goBack() {
        Page* top = nav.top();
        ASSERT_NE(top, nullptr);
        if (top->appBar() != nullptr && top->appBar()->backButton()->isVisible()) {
            QTest::mouseClick(top->appBar()->backButton(), Qt::LeftButton);
        } else {
            QCoro::waitFor(nav.maybePop());
        }
        ASSERT_TRUE(waitFor([this, top] { return nav.top() != top; }));
    }
};
