// trelvo-client: the desktop voting client. Given a link, it hands the link
// to the running instance and ends, or starts and takes the link up itself.
#include "core/services/controller_registry.h"
#include "core/services/main_controller.h"
#include "core/services/owned_task.h"
#include "core/utils/log.h"
#include "core/utils/process_hardening.h"
#include "core/utils/termination_signals.h"
#include "ui/shell/accessible_widgets.h"
#include "ui/shell/client_start.h"
#include "ui/shell/keyboard_activation.h"
#include "ui/shell/main_window.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <iostream>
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

// Log-out, Ctrl+C or a closed terminal end the program as closing its window
// does; the stores close when the controllers go after the event loop.
void endLikeClosingTheWindow(const std::unique_ptr<MainWindow>& window, int signalNumber) {
    Log::i(QStringLiteral("main"), QStringLiteral("ending on signal %1").arg(signalNumber));
    if (window) {
        window->close();
    } else if (MainController* main = MainController::to(); main && !main->storeOpenFailed) {
        main->lockFileDelete();
    }
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    disableCoreDumps();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TrelvoClient"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(MainWindow::title));
    // The desktop entry that the window belongs to (task bar icon, Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.trelvo.Client"));
    QApplication::setApplicationVersion(QStringLiteral(TRELVO_VERSION));

    if (const std::optional<QString> link = ClientStart::linkArgument(QApplication::arguments())) {
        switch (ClientStart::handOverLink(*link)) {
            case ClientStart::Launch::handedOver:
                return ClientStart::kExitHandedOver;
            case ClientStart::Launch::waiting:
                std::cerr << ClientStart::waitingText().toStdString() << std::endl;
                return ClientStart::kExitWaiting;
            case ClientStart::Launch::failed:
                return ClientStart::kExitFailed;
            case ClientStart::Launch::start:
                break;
        }
    }

    Theme::apply(app);
    AccessibleWidgets::install();
    KeyboardActivation::install();
    installToolkitTranslation(app);

    std::unique_ptr<MainWindow> window;
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app,
                     [&window](int number) { endLikeClosingTheWindow(window, number); });
    QTimer::singleShot(0, &app, [&app, &window] {
        startFor(&app, QStringLiteral("main"), ClientStart::run(&window));
    });
    const int exitCode = QApplication::exec();
    window.reset();
    ControllerRegistry::instance().endProgram();
    return exitCode;
}
