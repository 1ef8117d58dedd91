/*
 * Takes the program from its arguments to a shown window. linkArgument picks out a link, and
 * handOverLink writes it to the hand-over file and reports which process is to pick it up. run
 * creates the main controller, waits for its initialisation, wires the home controller if the
 * profile store could be opened, then builds and shows the window. The controllers are shared
 * through ControllerRegistry, while the FirstFrame object links the update check to the window's
 * first paint.
 */
#include "ui/shell/client_start.h"

#include "controllers/home/index_controller.h"
#include "core/services/check_for_update.h"
#include "core/services/controller_registry.h"
#include "core/services/lifecycle_controller.h"
#include "core/services/main_controller.h"
#include "core/services/uni_link_listener.h"
#include "core/services/url_params.h"
#include "core/storage/record_store.h"
#include "core/utils/log.h"
#include "core/utils/path_provider.h"
#include "ui/shell/first_frame.h"
#include "ui/shell/main_window.h"
#include "ui/widgets/my_app_bar.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QStandardPaths>

namespace {

const QString kTag = QStringLiteral("main");

// The home screen's controller, registered before the window builds the home
// screen, with the real update check and the links of the hand-over file.
// The update check asks once the window's first frame is on the screen.
void wireHomeController(MainController* mainController, FirstFrame* firstFrame) {
    auto* index = ControllerRegistry::instance().put(
        std::make_unique<IndexController>(ControllerRegistry::instance().context()), true);
    // The QPointer turns null if the FirstFrame is destroyed; the check then goes ahead without
    // waiting.
    index->updateCheck = [firstFrame = QPointer<FirstFrame>(firstFrame)]() -> QCoro::Task<bool> {
        if (firstFrame) {
            co_await firstFrame->waitUntilDrawn();
        }
        co_return co_await CheckForUpdate::check();
    };
    UniLinkListener* links = mainController->uniLinkListener;
    if (links == nullptr) {
        return;
    }
    // Does two things at once: it registers the action under `key` for links still to come, and
    // returns the short code the listener already has, or nullopt when that code is empty.
    index->deepLinks = [links](QObject* key, std::function<void(QString)> action) {
        const UrlParams last = links->listenerAdd(
            [action](const UrlParams& params) { action(params.shortCode); }, key);
        return last.shortCode.isEmpty() ? std::nullopt : std::optional<QString>(last.shortCode);
    };
}

void observeLifeCycle() {
    // This looks the controller up and does not create it, so one registered after this call would
    // not be connected.
    auto* lifeCycle = ControllerRegistry::instance().find<LifeCycleController>();
    if (lifeCycle == nullptr || qGuiApp == nullptr) {
        return;
    }
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, lifeCycle,
                     &LifeCycleController::onApplicationStateChanged);
}

}  // namespace

std::optional<QString> ClientStart::linkArgument(const QStringList& arguments) {
    // mid(1) skips the program's own name. From {"trelvo-client", "-x", "abc", "def"} the result
    // is "abc": "-x" counts as an option and the search ends at the first match.
    for (const QString& argument : arguments.mid(1)) {
        if (!argument.startsWith(u'-')) {
            return argument;
        }
    }
    return std::nullopt;
}

ClientStart::Launch ClientStart::handOverLink(const QString& link) {
    // An unreadable link ends here, before anything is written, so the hand-over file only gets
    // links that UrlParams can parse.
    if (const Result<UrlParams> readable = UrlParams::fromString(link); !readable) {
        Log::e(kTag, QStringLiteral("the link cannot be read: ") + readable.error());
        return Launch::failed;
    }
    // The holder is determined before the link is written. It does not affect the writing, which
    // happens in all three cases; it only selects the value returned below.
    const MainController::Holder holder =
        MainController::folderHolder(PathProvider().getAppDataPath().value_or(QString()));
    if (const Status written = UniLinkListener::handOver(link); !written) {
        Log::e(kTag, QStringLiteral("the link cannot be handed over: ") + written.error());
        return Launch::failed;
    }
    switch (holder) {
        case MainController::Holder::window:
            Log::i(kTag, QStringLiteral("the link went to the running instance"));
            return Launch::handedOver;
        case MainController::Holder::commandLine:
            Log::i(kTag, QStringLiteral("the link waits for a window: trelvo-cli holds the data"));
            return Launch::waiting;
        case MainController::Holder::none:
            break;
    }
    return Launch::start;
}

QString ClientStart::waitingText() {
    return QStringLiteral(
        "Der Link wartet auf das Fenster: trelvo-cli arbeitet gerade mit den "
        "Benutzerprofilen. Sobald trelvo-cli fertig ist und trelvo-client startet, "
        "steht der Code im Feld \"Teilnahmecode\".");
}

// `window` is written after a co_await, so the caller's pointer has to stay valid until the task
// has finished.
QCoro::Task<> ClientStart::run(std::unique_ptr<MainWindow>* window) {
    Log::d(kTag, QStringLiteral("main"));
    RecordStore::setDefaultFolder(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));

    auto* mainController =
        ControllerRegistry::instance().put(std::make_unique<MainController>(), true);
    // Created before the window exists because the update check captures it; qApp as parent keeps
    // it alive for the whole run.
    auto* firstFrame = new FirstFrame(qApp);
    observeLifeCycle();
    co_await mainController->initController();

    // Neither failure ends the start: the home controller stays unwired, but the window is still
    // built and shown.
    if (mainController->storeInUse) {
        Log::e(kTag, MainController::storeInUseText());
    } else if (mainController->storeOpenFailed) {
        Log::e(kTag, QStringLiteral("the profile store %1 cannot be opened: %2")
                         .arg(mainController->storeFailurePath, mainController->storeFailureCause));
    } else {
        Log::i(kTag, QStringLiteral("start-up done; slowMachine: %1; extendedAppMode: %2")
                         .arg(mainController->slowMachine ? QStringLiteral("true")
                                                          : QStringLiteral("false"),
                              mainController->extendedAppMode ? QStringLiteral("true")
                                                              : QStringLiteral("false")));
        wireHomeController(mainController, firstFrame);
    }
    // The images are compiled into the program, wherever it was installed.
    if (const QPixmap logo = MyAppBar::logo(); !logo.isNull()) {
        QGuiApplication::setWindowIcon(QIcon(logo));
    } else {
        Log::w(kTag, QStringLiteral("the program's images are missing"));
    }
    *window = std::make_unique<MainWindow>(mainController->storeOpenFailed);
    // The filter has to be in place before show(), or the first paint could pass unnoticed and
    // waitUntilDrawn would go on waiting.
    firstFrame->watch(window->get());
    (*window)->show();
}
