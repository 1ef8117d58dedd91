// trelvo-demo-server: a voting server on loopback for `make run` and the tests.

#include "command_line.h"
#include "core/utils/log.h"
#include "demo_server_app.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

namespace {

void printLine(const QByteArray& line) {
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

// Test fixtures hold the server's standard input open; when their process
// ends, however it ends, the server follows.
void quitWhenStdinCloses(QCoreApplication& app) {
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, &app] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            notifier->setEnabled(false);
            app.quit();
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trelvo-demo-server"));
    const Result<CommandLine> line = CommandLine::parse(QCoreApplication::arguments());
    if (!line || line->help) {
        const QByteArray text =
            (line ? QString() : line.error() + u'\n').toUtf8() + CommandLine::usage().toUtf8();
        std::fputs(text.constData(), line ? stdout : stderr);
        return line ? 0 : 2;
    }

    // Whatever is logged while starting waits, so that the ready line is the
    // first line of standard output.
    QByteArrayList early;
    Log::setSink([&early](const QByteArray& text) { early.append(text); });
    DemoServerApp demo;
    const Status started = demo.start(*line);
    Log::setSink({});
    if (!started) {
        for (const QByteArray& text : early) {
            std::fprintf(stderr, "%s\n", text.constData());
        }
        std::fprintf(stderr, "trelvo-demo-server: %s\n", started.error().toUtf8().constData());
        return 1;
    }
    printLine(demo.readyLine().toUtf8());
    std::fflush(stdout);
    for (const QByteArray& text : early) {
        printLine(text);
    }
    printLine(demo.codeListing().toUtf8());
    std::fflush(stdout);
    if (line->exitWithStdin) {
        quitWhenStdinCloses(app);
    }
    return app.exec();
}
