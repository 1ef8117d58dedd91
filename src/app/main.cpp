// trelvo-client: the desktop voting client.
#include "controllers/home/index_controller.h"
#include "core/controller/check_for_update.h"
#include "core/controller/controller_registry.h"
#include "core/controller/main_controller.h"
#include "core/controller/uni_link_listener.h"
#include "core/storage/record_store.h"
#include "core/utils/log.h"
#include "core/utils/process_hardening.h"
#include "ui/shell/main_window.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <QCoro/QCoroTask>

#include <memory>

namespace {

// The toolkit's own texts (standard dialogs and buttons): English on an
// English system, German everywhere else. The program's texts are German.
void installToolkitTranslation(QApplication& app) {
    if (QLocale().language() == QLocale::English) {
        return;
    }
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    }
}

// The home screen's controller, registered before the window builds the home
// screen, with the real update check and the links of the hand-over file.
void _wireHomeController(MainController* mainController) {
    auto* index = ControllerRegistry::instance().put(std::make_unique<IndexController>(), true);
    index->updateCheck = []() -> QCoro::Task<bool> { co_return co_await CheckForUpdate::check(); };
    UniLinkListener* links = mainController->uniLinkListener;
    if (links == nullptr) {
        return;
    }
    index->deepLinks = [links](QObject* key, std::function<void(QString)> action) {
        const UrlParams last = links->listenerAdd(
            [action](const UrlParams& params) { action(params.shortCode); }, key);
        return last.shortCode.isEmpty() ? std::nullopt : std::optional<QString>(last.shortCode);
    };
}

QCoro::Task<> startUp(std::unique_ptr<MainWindow>* window) {
    Log::d(QStringLiteral("main"), QStringLiteral("main"));
    RecordStore::setDefaultFolder(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));

    auto* mainController =
        ControllerRegistry::instance().put(std::make_unique<MainController>(), true);
    co_await mainController->initController();

    if (mainController->storeInUse) {
        Log::e(QStringLiteral("main"),
               QStringLiteral("Die App kann nicht ernet gestartet werden, solange eine Instanz "
                              "der App geöffnet ist."));
    } else if (mainController->storeOpenFailed) {
        Log::e(QStringLiteral("main"),
               QStringLiteral("the profile store %1 cannot be opened: %2")
                   .arg(mainController->storeFailurePath, mainController->storeFailureCause));
    } else {
        Log::i(
            QStringLiteral("main"),
            QStringLiteral("start-up done; slowMachine: %1; extendedAppMode: %2")
                .arg(mainController->slowMachine ? QStringLiteral("true") : QStringLiteral("false"),
                     mainController->extendedAppMode ? QStringLiteral("true")
                                                     : QStringLiteral("false")));
    }
    if (!mainController->storeOpenFailed) {
        _wireHomeController(mainController);
    }
    *window = std::make_unique<MainWindow>(mainController->storeOpenFailed);
    (*window)->show();
}

}  // namespace

int main(int argc, char** argv) {
    disableCoreDumps();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TrelvoClient"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(MainWindow::title));
    QApplication::setApplicationVersion(QStringLiteral(TRELVO_VERSION));
    Theme::apply(app);
    installToolkitTranslation(app);

    std::unique_ptr<MainWindow> window;
    QTimer::singleShot(0, &app, [&window] { startUp(&window); });
    const int exitCode = QApplication::exec();
    window.reset();
    ControllerRegistry::instance().reset();
    return exitCode;
}
