// Cost of the voting list screen with many votings, drawn offscreen.
//
// Part one builds the screen for 10, 100 and 1,000 votings from a controller
// filled with votings and redraws it as a return from a ballot and a refresh
// with the same list do, then presses Ctrl+End. Part two (when the demo
// server is built and its 1,000-voting data file is there) does what a user
// does against the real server: open the event list, the voting list, a
// ballot, come back, refresh, Ctrl+End, back to the event list. Each step
// prints its time until the window had nothing left to do, the GUI thread's
// time in it (also per voting) and the longest single turn of the event loop:
// the longest the window froze. The Google Benchmark options of `make bench`
// are ignored.
#include "controllers/home/index_controller.h"
#include "controllers/page_requests.h"
#include "controllers/voting/voting_list_controller.h"
#include "core/objects/api_server.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/services/controller_registry.h"
#include "core/services/interaction.h"
#include "core/utils/log.h"
#include "support/demo_server.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"
#include "ui/event/event_list_page.h"
#include "ui/shell/keyboard_activation.h"
#include "ui/shell/navigator.h"
#include "ui/voting/voting_list_page.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QThread>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

// The GUI thread's own time, which other programs on a busy machine do not
// lengthen as they do the wall clock.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The turns of the event loop, each timed: one pass over what is pending
// (posted events, timers, sockets, painting) is at least one turn of the
// window's own loop, so the longest pass bounds the longest freeze from
// above. Times are the GUI thread's own; the wall clock of the longest turn
// is kept beside it.
class StallMeter {
public:
    StallMeter() { clock_.start(); }

    [[nodiscard]] qint64 now() const { return clock_.elapsed(); }
    void reset() {
        busy_ = 0;
        longest_ = 0;
        longestWall_ = 0;
        lastBusy_ = now();
    }
    // A turn that began at `fromMs` (wall) and `fromCpu` (thread time) and
    // ends now; under a millisecond of work it only looked around.
    void addTurn(qint64 fromMs, double fromCpu) {
        const double cpu = threadMs() - fromCpu;
        busy_ += cpu;
        if (cpu > longest_) {
            longest_ = cpu;
            longestWall_ = now() - fromMs;
        }
        if (cpu >= 1) {
            lastBusy_ = now();
        }
    }
    void turn() {
        const qint64 from = now();
        const double fromCpu = threadMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        addTurn(from, fromCpu);
        if (threadMs() - fromCpu < 0.5) {
            QThread::msleep(1);
        }
    }
    [[nodiscard]] double busy() const { return busy_; }
    [[nodiscard]] double longest() const { return longest_; }
    [[nodiscard]] qint64 longestWall() const { return longestWall_; }
    // When the last turn that did something ended.
    [[nodiscard]] qint64 lastBusy() const { return lastBusy_; }

private:
    QElapsedTimer clock_;
    double busy_ = 0;
    double longest_ = 0;
    qint64 longestWall_ = 0;
    qint64 lastBusy_ = 0;
};

struct Step {
    qint64 wall = 0;   // until the last turn that did something
    double busy = 0;   // the GUI thread's time in the step
    double stall = 0;  // the longest turn, in thread time
    qint64 stallWall = 0;
    qint64 logLines = 0;
};

// Lines the screens logged: counted, not printed.
qint64 logLines = 0;

// Runs `action` and the event loop until `done` holds and nothing happened
// for a while (or `limitMs` passed).
Step measure(
    StallMeter& meter, const std::function<void()>& action,
    const std::function<bool()>& done = [] { return true; }, int limitMs = 60000) {
    constexpr int kQuietMs = 300;
    meter.reset();
    const qint64 linesBefore = logLines;
    const qint64 start = meter.now();
    const double startCpu = threadMs();
    action();
    meter.addTurn(start, startCpu);
    while (meter.now() - start < limitMs) {
        meter.turn();
        if (done() && meter.now() - meter.lastBusy() > kQuietMs) {
            break;
        }
    }
    return {meter.lastBusy() - start, meter.busy(), meter.longest(), meter.longestWall(),
            logLines - linesBefore};
}

qint64 rssMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
        }
    }
    return 0;
}

// Titles and descriptions of several lengths, some wrapping at the window's width.
std::shared_ptr<VotingEvent> eventWith(int count) {
    auto event = std::make_shared<VotingEvent>(QStringLiteral("bench/list"));
    event->name = QStringLiteral("Große Versammlung");
    event->clientData.shortDescription =
        QStringLiteral("Eine Veranstaltung mit vielen Abstimmungen");
    for (int i = 0; i < count; ++i) {
        auto voting = std::make_shared<Voting>();
        voting->id = QStringLiteral("v%1").arg(i);
        voting->status = i % 10 == 9 ? QStringLiteral("finished") : QStringLiteral("open");
        voting->type = QStringLiteral("yes-no-rating");
        voting->title = QStringLiteral("Antrag %1: Änderung der Beitragsordnung").arg(i);
        if (i % 3 == 0) {
            voting->title += QStringLiteral(
                " und der Geschäftsordnung des Vorstands, mit einer Übergangsregel für alle "
                "Mitglieder, die vor dem Stichtag eingetreten sind, und einer Erläuterung");
        }
        voting->clientData.shortDescription =
            QStringLiteral("Vorschlag des Vorstands, Nummer %1").arg(i);
        event->votings.push_back(std::move(voting));
    }
    return event;
}

void fill(VotingListController& controller, const std::vector<std::shared_ptr<Voting>>& votings) {
    controller.openList.clear();
    controller.closedList.clear();
    for (const auto& voting : votings) {
        (VotingListController::isPast(*voting) ? controller.closedList : controller.openList)
            .push_back(voting);
    }
    controller.listLoaded = true;
    Q_EMIT controller.changed();
}

// Ctrl+End where the user is: on the focused row, from which the key goes up to
// the screen, or on the screen itself.
void pressEnd(QWidget* page) {
    QWidget* focused = page->window()->focusWidget();
    QTest::keyClick(focused != nullptr && page->isAncestorOf(focused) ? focused : page, Qt::Key_End,
                    Qt::ControlModifier);
}

bool atEnd(VotingListPage* page) {
    QScrollBar* bar = page->body()->verticalScrollBar();
    return bar->maximum() > 0 && bar->value() == bar->maximum();
}

void printStep(const char* what, int count, const Step& step) {
    std::printf(
        "  %-20s %6lld ms wall %8.1f ms GUI %7.3f ms/voting  longest turn %6.1f ms "
        "(%lld wall)  %6lld log lines\n",
        what, static_cast<long long>(step.wall), step.busy, step.busy / std::max(1, count),
        step.stall, static_cast<long long>(step.stallWall), static_cast<long long>(step.logLines));
}

void offscreen(StallMeter& meter) {
    std::printf("Voting list page, offscreen, from a filled controller:\n");
    for (const int count : {10, 100, 1000}) {
        Navigator nav;
        Interaction::setCurrent(&nav);
        nav.resize(1000, 760);
        nav.show();
        (void)QTest::qWaitForWindowExposed(&nav);
        nav.setRoot(new Page);
        const std::shared_ptr<VotingEvent> event = eventWith(count);
        VotingListPage* page = nullptr;
        std::printf(" %d votings:\n", count);
        const qint64 rssBefore = rssMb();
        printStep("open", count, measure(meter, [&] {
                      (void)nav.push(std::make_shared<VotingListPageRequest>(
                          std::make_shared<Account>(Mode::event), nullptr, event));
                      page = qobject_cast<VotingListPage*>(nav.top());
                      fill(*page->controller(), event->votings);
                  }));
        const qint64 rssOpen = rssMb();
        printStep("back from a ballot", count, measure(meter, [&] {
                      page->controller()->highlightedVoting = event->votings[count / 2];
                      Q_EMIT page->controller()->changed();
                  }));
        printStep("refresh, same list", count, measure(meter, [&] {
                      std::vector<std::shared_ptr<Voting>> again;
                      for (const auto& voting : event->votings) {
                          again.push_back(std::make_shared<Voting>(*voting));
                      }
                      fill(*page->controller(), again);
                  }));
        printStep("Ctrl+End", count,
                  measure(
                      meter, [&] { pressEnd(page); }, [&] { return atEnd(page); }, 5000));
        std::printf("  RSS %lld MB before, %lld MB open, %lld MB after\n",
                    static_cast<long long>(rssBefore), static_cast<long long>(rssOpen),
                    static_cast<long long>(rssMb()));
        Interaction::setCurrent(nullptr);
    }
}

// The event of the large demo data and its server.
const QString kLargeEvent = QStringLiteral("stadt/grossversammlung");
const QString kLargeGroup = QStringLiteral("stadt");
const QString kLargeServer = QStringLiteral("beta");

void endToEnd(StallMeter& meter, const QString& dataFile) {
    std::printf("Voting list against the demo server (%s):\n",
                qPrintable(QFileInfo(dataFile).fileName()));
    DemoServer::Options options;
    options.arguments = {QStringLiteral("--data"), dataFile, QStringLiteral("--quiet")};
    DemoServer demo(options);
    if (!demo.isRunning()) {
        std::printf("  the demo server did not start: %s\n", qPrintable(demo.startError()));
        return;
    }
    const ScopedEnv caFile("TRELVO_CA_FILE", demo.caFile().toUtf8());
    const ScopedEnv serverList("TRELVO_SERVER_LIST", demo.serverListFile().toUtf8());
    ProfileHome home;
    const std::shared_ptr<Wallet> wallet =
        newUnlockedWallet(QStringLiteral("Bench"), QStringLiteral("Bench-Passwort-1"));
    if (!home.controller->onWalletDecrypted(wallet)) {
        std::printf("  no profile\n");
        return;
    }
    auto server = std::make_shared<ApiServer>(demo.serverUrl(kLargeServer));
    (void)QCoro::waitFor(server->requestServerDetails(nullptr));
    const std::optional<Group> group = server->getGroupById(kLargeGroup);
    if (!group) {
        std::printf("  no group %s\n", qPrintable(kLargeGroup));
        return;
    }
    (void)QCoro::waitFor(server->eventsByGroup(nullptr, *group, true));
    const std::shared_ptr<VotingEvent> event = server->getEventById(*group, kLargeEvent);
    if (!event) {
        std::printf("  no event %s in the data\n", qPrintable(kLargeEvent));
        return;
    }
    const QString code = demo.newLotCodes(kLargeServer, event->id).value(0);
    const CredentialResponse redeemed =
        QCoro::waitFor(wallet->requestCredentialsFromLot(event, code, server));
    if (!redeemed.account) {
        std::printf("  the code was not redeemed\n");
        return;
    }

    Navigator nav;
    Interaction::setCurrent(&nav);
    nav.resize(1000, 760);
    nav.show();
    (void)QTest::qWaitForWindowExposed(&nav);
    nav.activateWindow();
    nav.setRoot(new Page);
    // The event list of the group, whose answer carries the event's open
    // votings, then the event's voting list on top of it.
    EventListPage* events = nullptr;
    const Step eventsOpen = measure(
        meter,
        [&] {
            (void)nav.push(std::make_shared<EventListPageRequest>(server));
            events = qobject_cast<EventListPage*>(nav.top());
            events->controller()->onGroupsChanges(*group);
        },
        [&events] {
            return events != nullptr && !events->controller()->serverResponse.busy &&
                   !events->rows().isEmpty();
        });
    // The votings the event list's answer carried for the event.
    const int listed =
        events->rows().isEmpty() ? 0 : int(events->rows().constFirst()->event()->votings.size());
    printStep("event list: open", listed, eventsOpen);
    VotingListPage* page = nullptr;
    const auto loaded = [&page] {
        return page != nullptr && page->controller()->listLoaded &&
               !page->controller()->serverResponse.busy;
    };
    const Step open = measure(
        meter,
        [&] {
            (void)nav.push(
                std::make_shared<VotingListPageRequest>(redeemed.account, server, event));
            page = qobject_cast<VotingListPage*>(nav.top());
        },
        loaded);
    const int count =
        int(page->controller()->openList.size() + page->controller()->closedList.size());
    printStep("open the list", count, open);
    std::printf("  RSS after opening: %lld MB\n", static_cast<long long>(rssMb()));
    QWidget* row = page->findChild<QWidget*>(QStringLiteral("voting:") +
                                             page->controller()->openList.at(2)->id);
    if (row == nullptr) {
        std::printf("  no row to open\n");
        return;
    }
    row->setFocus();
    const Step ballot = measure(
        meter, [&] { QTest::keyClick(row, Qt::Key_Space); }, [&] { return nav.top() != page; });
    printStep("open a ballot", count, ballot);
    const Step back = measure(
        meter, [&] { nav.pop(); }, [&] { return nav.top() == page; });
    printStep("back from the ballot", count, back);
    std::printf("  RSS after coming back: %lld MB\n", static_cast<long long>(rssMb()));
    const Step refresh = measure(
        meter, [&] { page->controller()->refreshList(); }, loaded);
    printStep("refresh", count, refresh);
    const Step end = measure(
        meter, [&] { pressEnd(page); }, [&] { return atEnd(page); }, 5000);
    printStep("Ctrl+End", count, end);
    std::printf("  reached the end: %s; RSS at the end: %lld MB\n", atEnd(page) ? "yes" : "no",
                static_cast<long long>(rssMb()));
    const Step eventsBack = measure(
        meter, [&] { nav.pop(); }, [&] { return nav.top() == events; });
    printStep("event list: back", listed, eventsBack);
    Interaction::setCurrent(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::apply(app);
    KeyboardActivation::install();
    bool withOffscreen = true;
    bool withServer = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        withOffscreen = withOffscreen && argument != "--server-only";
        withServer = withServer && argument != "--offscreen-only";
    }
    Log::setSink([](const QByteArray&) { ++logLines; });
    StallMeter meter;
    if (withOffscreen) {
        offscreen(meter);
    }
    const QString dataFile = QStringLiteral(TRELVO_LARGE_DEMO_DATA);
    if (withServer && QFileInfo::exists(dataFile)) {
        endToEnd(meter, dataFile);
    }
    ControllerRegistry::instance().endProgram();
    return 0;
}
