/*
 * Carries a Unix signal from its handler into the event loop. The handler writes one byte into a
 * socket pair; a notifier on the other end wakes, reads the byte and emits it as a Qt signal,
 * outside the handler's restrictions. The pair is global to the file because a signal handler
 * receives no object pointer.
 */
#include "core/utils/termination_signals.h"

#include "core/utils/log.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace {

// The handler may only do async-signal-safe things: it writes the signal's
// number into a socket whose other end the event loop watches.
int wakeUp[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onTerminationSignal(int number) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(wakeUp[0], &byte, 1);
}

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Lets system calls that a signal interrupts resume where the system supports it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals) {
        ::sigaction(number, &action, nullptr);
    }
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeUp) != 0) {
        Log::w(QStringLiteral("TerminationSignals"),
               QStringLiteral("no socket for the signals; they end the program at once"));
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(wakeUp[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(wakeUp[1], &byte, 1) == 1) {
            Q_EMIT received(static_cast<unsigned char>(byte));
        }
    });
    // Comes last: the handler writes to wakeUp[0], which is -1 until the socket pair exists.
    setHandler(onTerminationSignal);
}

TerminationSignals::~TerminationSignals() {
    // Without a notifier the socket pair failed, so no handler was installed and nothing is open.
    if (!notifier_) {
        return;
    }
    // The default handling returns first, so that no handler writes to a closed socket; the
    // notifier goes before the descriptor it watches.
    setHandler(SIG_DFL);
    notifier_.reset();
    ::close(wakeUp[0]);
    ::close(wakeUp[1]);
    wakeUp[0] = wakeUp[1] = -1;
}

#else

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}
TerminationSignals::~TerminationSignals() = default;

#endif
