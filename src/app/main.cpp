// trelvo-client: the desktop voting client. Given a link, it hands the link
// to the running instance and ends, or starts and takes the link up itself.
#include "core/services/browser_window.h"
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
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

namespace {

constexpr const char* kHelp =
    "Aufruf: trelvo-client [LINK]\n"
    "       trelvo-client --help | --version\n"
    "Öffnet das Fenster der Abstimmungs-App. LINK ist ein Einladungslink\n"
    "trelvo://open?c=CODE@VERANSTALTUNG.SERVER oder ein Kurzcode; er landet im Codefeld\n"
    "der Startseite, auch eines schon laufenden Fensters.\n"
    "  -h, --help      diese Hilfe\n"
    "  --version       die Version\n"
    "Ende bei einem Link: 0 an das laufende Fenster übergeben, 2 Link nicht lesbar oder\n"
    "nicht zu schreiben, 3 Link wartet, weil trelvo-cli die Profile hält.\n";

// --help and --version answer before the toolkit starts, so that they work
// without a display. Their exit code, or nothing for a start of the window.
std::optional<int> answerInfoOption(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::cout << kHelp << std::flush;
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::cout << "trelvo-client " TRELVO_VERSION "\n" << std::flush;
            return 0;
        }
    }
    return std::nullopt;
}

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

// Identity verification opens its window with the browser program; where it
// was found, or that it is missing, is the first thing to look for when it fails.
void logBrowserProgram() {
    const QString program = BrowserWindowProcess::program();
    if (QFileInfo(program).isExecutable()) {
        Log::i(QStringLiteral("main"), QStringLiteral("browser program: ") + program);
    } else {
        Log::w(QStringLiteral("main"),
               QStringLiteral("browser program missing, identity verification cannot open its "
                              "window: ") +
                   program);
    }
}

}  // namespace

int main(int argc, char** argv) {
    disableCoreDumps();
    if (const std::optional<int> answered = answerInfoOption(argc, argv)) {
        return *answered;
    }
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
        logBrowserProgram();
    });
    const int exitCode = QApplication::exec();
    window.reset();
    ControllerRegistry::instance().endProgram();
    return exitCode;
}
