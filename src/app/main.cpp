// trelvo-client: start-up of the voting client.
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "storage/record_store.h"
#include "utils/log.h"
#include "utils/process_hardening.h"

#include <QCoreApplication>
#include <QStandardPaths>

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

    int exitCode = 0;
    QCoro::connect(startUp(), &app, [&](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    const int loopCode = QCoreApplication::exec();
    ControllerRegistry::instance().reset();
    return loopCode != 0 ? loopCode : exitCode;
}
