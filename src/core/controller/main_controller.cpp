/*
 * Brings up the application's shared state and keeps the display settings in step with their
 * store. initController runs the steps in a fixed order: data folder, stores, settings, web socket
 * controller, lock file. Settings are read from the store into public fields, and the setters
 * write both and then emit settingsChanged. If the profile store cannot be opened, start-up stops
 * early and the settings keep their defaults.
 */
#include "controller/main_controller.h"

#include "controller/controller_registry.h"
#include "controller/lifecycle_controller.h"
#include "controller/ws_controller.h"
#include "utils/log.h"
#include "utils/path_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

MainController::MainController(QObject* parent) : QObject(parent) {
    ControllerRegistry::instance().put(std::make_unique<LifeCycleController>());
}

MainController::~MainController() = default;

MainController* MainController::to() { return ControllerRegistry::instance().find<MainController>(); }

QCoro::Task<> MainController::initController() {
    PathProvider pathProvider;
    appDataPath = pathProvider.getAppDataPath();
    Log::d(tag_, QStringLiteral("initController() -> appDataPath: ") +
                     appDataPath.value_or(QStringLiteral("null")));

    // Needs appDataPath from above, and must come before the settings are read, since they live in
    // the store opened here.
    initBoxen();
    if (storeOpenFailed) {
        // Another instance holds the profile store: no settings, no lock file.
        co_return;
    }

    // A value that was never stored counts as not slow.
    slowMachine = getSlowMachine().value_or(false);
    getExtendedAppMode();

    _initWsController();
    lockFileCreate();
    co_return;
}

void MainController::initBoxen() {
    const QString folder = appDataPath.value_or(QString());
    // A store that is already open is kept, so calling this again opens only what is still
    // missing.
    if (!walletsBox) {
        const QString name = QLatin1String(kWalletsBoxName);
        Result<std::shared_ptr<RecordStore>> opened = RecordStore::open(name, folder);
        if (!opened) {
            storeOpenFailed = true;
            Log::w(tag_, QStringLiteral("Cannot open ") + name + QStringLiteral(" in ") +
                             appDataPath.value_or(QStringLiteral("null")) + QStringLiteral(": ") +
                             opened.error());
            // Leaves before the settings store is opened: appBox stays null, and the getters and
            // setters below then work without a store.
            return;
        }
        walletsBox = std::move(opened).value();
        Log::d(tag_, QStringLiteral("initBoxen(); walletsBox.isOpen: ") +
                         (walletsBox->isOpen() ? QStringLiteral("true") : QStringLiteral("false")) +
                         QStringLiteral("; walletsBox.path: ") + walletsBox->path());
    }
    if (!appBox) {
        appBoxStore_ = std::make_unique<AppBox>();
        appBoxStore_->initBox(folder);
        // appBoxStore_ owns the object; appBox is only a view of it and must not be deleted by its
        // users.
        appBox = appBoxStore_.get();
    }
}

QString MainController::lockFilePath() const {
    // For a data folder "/data" this gives "/data/app.lock". Both callers that create or remove
    // the file check for a folder first, so the empty fallback is not used by them.
    return QDir(appDataPath.value_or(QString())).filePath(QLatin1String(kLockFileName));
}

void MainController::lockFileCreate() {
    if (!appDataPath) {
        return;
    }
    // Replaces a file left behind by a crash; nothing reads its content.
    QFile lock(lockFilePath());
    // Opening for writing is enough to create the file; it is closed again when the QFile goes out
    // of scope. A failure is logged and does not stop the start-up.
    if (!lock.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Log::w(tag_, QStringLiteral("lockFileCreate: ") + lock.errorString());
    }
}

void MainController::lockFileDelete() {
    if (!appDataPath) {
        return;
    }
    QFile::remove(lockFilePath());
}

std::optional<bool> MainController::getSlowMachine() const {
    if (!appBox) {
        return std::nullopt;
    }
    // The monostate default makes "never stored" distinguishable from a stored false: only a bool
    // is returned, anything else gives none.
    const StoreValue value = appBox->getValue(AppBoxEnum::slowMachine, std::monostate{});
    if (const bool* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    return std::nullopt;
}

bool MainController::getExtendedAppMode() {
    // Reset first, so a missing store or a stored value that is not a bool ends as false rather
    // than keeping the previous mode.
    extendedAppMode = false;
    if (appBox) {
        const StoreValue value = appBox->getValue(AppBoxEnum::extendedAppMode, false);
        if (const bool* flag = std::get_if<bool>(&value)) {
            extendedAppMode = *flag;
        }
    }
    return extendedAppMode;
}

void MainController::setSlowMachine(bool value) {
    // The field changes even if the write below fails; the setting then holds for this run but is
    // not kept for the next start.
    slowMachine = value;
    if (appBox) {
        if (Status written = appBox->setValue(AppBoxEnum::slowMachine, value); !written) {
            Log::w(tag_, QStringLiteral("setSlowMachine: ") + written.error());
        }
    }
    Q_EMIT settingsChanged();
}

void MainController::setExtendedAppMode(bool value) {
    extendedAppMode = value;
    if (appBox) {
        if (Status written = appBox->setValue(AppBoxEnum::extendedAppMode, value); !written) {
            Log::w(tag_, QStringLiteral("setExtendedAppMode: ") + written.error());
        }
    }
    // Emitted after field and store are updated, and also when the value is the same as before.
    Q_EMIT settingsChanged();
}

QString MainController::getAppRev() {
    const QString version = QCoreApplication::applicationVersion();
    // The version compiled in serves when the application object has none set.
    return version.isEmpty() ? QStringLiteral(TRELVO_VERSION) : version;
}

void MainController::_initWsController() {
    wsController = ControllerRegistry::instance().put(std::make_unique<WsController>(), true);
}
