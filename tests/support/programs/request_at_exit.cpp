// A program that ends while its requests are under way, for the transport's
// test of the end of a program.
//
//   trelvo-request-at-exit URL COUNT
//
// It sends COUNT requests to URL (a server that never answers), leaves its
// event loop a moment later, while their connections are still being set
// up, and ends as trelvo-client and trelvo-cli do. Each request whose
// coroutine comes to its end prints one line "ended: " and its status text.
#include "core/protocol/http_controller.h"
#include "core/services/controller_registry.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdio>

namespace {

QCoro::Task<> sendOne(QString url) {
    const ServerResponse response =
        co_await HttpController().sendToServer(url, QStringLiteral("Message-Type: x\n"), {});
    std::printf("ended: %s\n", response.statusText.value_or(QString()).toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: trelvo-request-at-exit URL COUNT\n", stderr);
        return 2;
    }
    const QString url = arguments[1];
    const int count = arguments[2].toInt();
    QTimer::singleShot(0, &app, [url, count] {
        for (int i = 0; i < count; ++i) {
            sendOne(url);
        }
        // Long enough for the network threads to start, too short for them
        // to have finished connecting.
        QTimer::singleShot(std::chrono::milliseconds(2), qApp, &QCoreApplication::quit);
    });
    const int exitCode = QCoreApplication::exec();
    ControllerRegistry::instance().endProgram();
    return exitCode;
}
