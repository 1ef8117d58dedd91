// trelvo-client: start-up of the voting client.
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "storage/record_store.h"
#include "utils/log.h"
#include "utils/process_hardening.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <QCoro/QCoroTask>

namespace {

QCoro::Task<int> startUp() {
    Log::d(QStringLiteral("main"), QStringLiteral("main"));
    RecordStore::setDefaultFolder(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));

    auto* mainController =
        ControllerRegistry::instance().put(std::make_unique<MainController>(), true);
    co_await mainController->initController();

    if (mainController->storeOpenFailed) {
        Log::e(QStringLiteral("main"),
               QStringLiteral("Die App kann nicht ernet gestartet werden, solange eine Instanz "
                              "der App geöffnet ist."));
        co_return 0;
    }
    Log::i(QStringLiteral("main"),
           QStringLiteral("start-up done; slowMachine: %1; extendedAppMode: %2")
               .arg(mainController->slowMachine ? QStringLiteral("true") : QStringLiteral("false"),
                    mainController->extendedAppMode ? QStringLiteral("true")
                                                    : QStringLiteral("false")));
    mainController->lockFileDelete();
    co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
    disableCoreDumps();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TrelvoClient"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRELVO_VERSION));

    // Start once the event loop runs, so that quitting from the end of the
    // start-up reaches a running loop.
    QTimer::singleShot(0, &app, [&app] {
        QCoro::connect(startUp(), &app, [](int code) { QCoreApplication::exit(code); });
    });
    const int exitCode = QCoreApplication::exec();
    ControllerRegistry::instance().reset();
    return exitCode;
}
