// The desktop client ended while its requests are under way, round after
// round: its window closed as a window manager closes it, and SIGTERM, each
// while a slow demo server holds its answers. Every end is a clean one: exit
// status 0, no crash, no sanitizer report, no lock file left, and the stores
// open again without recovery and hold what they held before.
//
// The number of rounds per way of ending is TRELVO_END_ROUNDS (compiled in,
// see tests/CMakeLists.txt; the environment variable of that name overrides
// it for a run by hand).

#include "core/services/main_controller.h"
#include "core/storage/app_box.h"
#include "core/storage/record_store.h"
#include "support/cli_runner.h"
#include "support/client_process.h"
#include "support/data_folder_test.h"
#include "support/demo_server.h"
#include "support/log_capture.h"
#include "support/test_paths.h"
#include "support/xvfb_display.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

#ifndef TRELVO_END_ROUNDS
#define TRELVO_END_ROUNDS 10
#endif

int rounds() {
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("TRELVO_END_ROUNDS", &ok);
    return ok && given > 0 ? given : TRELVO_END_ROUNDS;
}

// How long the server holds each answer: longer than the latest moment of
// ending after a request came in (kEndAfterMs), so that every end falls while
// one is under way.
constexpr int kAnswerDelayMs = 3000;
// When a round ends the client after the server saw its request, in turn.
constexpr int kEndAfterMs[] = {0, 30, 150, 600, 1500};

const QStringList kSanitizerReports{QStringLiteral("ERROR: AddressSanitizer"),
                                    QStringLiteral("runtime error:"),
                                    QStringLiteral("LeakSanitizer")};

template <typename T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const XReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Asks each shown top-level window of process `pid` on `display` to close,
// as a window manager does for its close button (WM_DELETE_WINDOW); yields
// how many it asked.
int closeWindowsOf(const QString& display, qint64 pid) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owner(connection,
                                                                             &xcb_disconnect);
    if (xcb_connection_has_error(connection) != 0) {
        return 0;
    }
    const xcb_atom_t protocols = internAtom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = internAtom(connection, "WM_DELETE_WINDOW");
    const xcb_atom_t pidAtom = internAtom(connection, "_NET_WM_PID");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    const XReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, screens.data->root), nullptr),
        &std::free);
    if (!tree) {
        return 0;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int asked = 0;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = children[i];
        const XReply<xcb_get_property_reply_t> owning(
            xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
            &std::free);
        const XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection,
                                            xcb_get_window_attributes(connection, window), nullptr),
            &std::free);
        if (!owning || xcb_get_property_value_length(owning.get()) != 4 || !attributes ||
            attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            *static_cast<const uint32_t*>(xcb_get_property_value(owning.get())) != pid) {
            continue;
        }
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        ++asked;
    }
    // A round trip: the server has handled the events before the connection goes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return asked;
}

// Every record of the unencrypted stores, one line each, read with the
// store's own reader.
QStringList storeContents(const QString& folder) {
    QStringList lines;
    for (const char* name : {AppBox::kBoxName, MainController::kWalletsBoxName}) {
        const Result<std::shared_ptr<RecordStore>> store =
            RecordStore::open(QString::fromLatin1(name), folder);
        if (!store) {
            lines.append(QString::fromLatin1(name) + QStringLiteral(": ") + store.error());
            continue;
        }
        const QList<StoreKey> keys = (*store)->keys();
        const QList<StoreValue> values = (*store)->values();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString key = std::holds_alternative<QString>(keys[i])
                                    ? std::get<QString>(keys[i])
                                    : QString::number(std::get<std::uint32_t>(keys[i]));
            QString value;
            std::visit(
                [&value](const auto& held) {
                    using Held = std::decay_t<decltype(held)>;
                    if constexpr (std::is_same_v<Held, QString>) {
                        value = held;
                    } else if constexpr (!std::is_same_v<Held, std::monostate>) {
                        value = QString::number(held);
                    }
                },
                values[i]);
            lines.append(QString::fromLatin1(name) + u'/' + key + u'=' + value);
        }
        (*store)->close();
    }
    return lines;
}

class EndWithRequests : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start (scripts/install-deps)";
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        // A profile and both settings changed from their defaults: the stores
        // hold something that an end could lose.
        const CliRun created =
            runCli(dataDir.path(),
                   {QStringLiteral("profile"), QStringLiteral("create"), QStringLiteral("Anna")},
                   QStringLiteral("Ende-Probe-2026!\n"));
        ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
        {
            auto first = startController();
            ASSERT_FALSE(first->storeOpenFailed);
            first->setSlowMachine(true);
            first->setExtendedAppMode(true);
        }
        ControllerRegistry::instance().reset();
        held = storeContents(dataDir.path());
        ASSERT_GE(held.size(), 3) << held.join(u'\n').toStdString();
        ASSERT_TRUE(demo.injectFault({QStringLiteral("delay"), {}, {}, -1, kAnswerDelayMs}));
    }

    // Answers that the server holds back, so far.
    int heldAnswers() const { return int(demo.log().count(QStringLiteral("[fault: delay]"))); }

    // Starts the client, waits until its first request is held by the server
    // and a while longer, then ends it with `end`; checks that the end was
    // clean and that the stores are whole.
    template <typename End>
    void runRounds(End end) {
        const int total = rounds();
        for (int round = 0; round < total; ++round) {
            SCOPED_TRACE(QStringLiteral("round %1 of %2").arg(round + 1).arg(total).toStdString());
            const int heldBefore = heldAnswers();
            ClientProcess client(TestPaths::clientProgram(), dataDir.path(), &demo, {},
                                 x.display());
            ASSERT_TRUE(client.waitForLog(QStringLiteral("first screen: ")))
                << client.log.toStdString();
            const QDeadlineTimer requested(30000);
            while (heldAnswers() == heldBefore && !requested.hasExpired()) {
                client.process.waitForReadyRead(10);
            }
            ASSERT_GT(heldAnswers(), heldBefore) << client.log.toStdString();
            QThread::msleep(kEndAfterMs[round % std::size(kEndAfterMs)]);
            end(client);
            ASSERT_TRUE(client.finish()) << client.log.toStdString();

            EXPECT_EQ(client.process.exitStatus(), QProcess::NormalExit)
                << client.log.toStdString();
            EXPECT_EQ(client.process.exitCode(), 0) << client.log.toStdString();
            for (const QString& report : kSanitizerReports) {
                EXPECT_FALSE(client.log.contains(report)) << client.log.toStdString();
            }
            EXPECT_FALSE(QFile::exists(lockFile()));

            LogCapture reopening;
            EXPECT_EQ(storeContents(dataDir.path()), held);
            EXPECT_FALSE(reopening.contains(QStringLiteral("Recovering")) ||
                         reopening.contains(QStringLiteral("Restoring")))
                << reopening.all().toStdString();
            if (HasFailure()) {
                return;
            }
        }
    }

    XvfbDisplay x;
    DemoServer demo;
    QStringList held;
};

TEST_F(EndWithRequests, WindowClosed) {
    runRounds([this](ClientProcess& client) {
        ASSERT_EQ(closeWindowsOf(x.display(), client.process.processId()), 1)
            << client.log.toStdString();
    });
}

TEST_F(EndWithRequests, Sigterm) {
    runRounds([](ClientProcess& client) {
        ASSERT_EQ(::kill(static_cast<pid_t>(client.process.processId()), SIGTERM), 0);
    });
}

}  // namespace
