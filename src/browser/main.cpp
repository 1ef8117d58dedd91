// trelvo-browser: opens the address it is given in one window and ends when
// that window is closed. trelvo-client starts it for the identity
// verification; with --exit-with-stdin it also ends when the client closes
// its standard input (or dies), so no window outlives the client.
#include "browser/browser_main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>
#include <QUrl>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

int main(int argc, char** argv) {
#ifdef Q_OS_UNIX
    // Chromium refuses to start as root with its sandbox on; a normal user
    // keeps the sandbox.
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox")) {
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
        }
    }
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("trelvo-browser"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Browser-Fenster der Identitätsprüfung von Trelvo"));
    parser.addHelpOption();
    const QCommandLineOption exitWithStdin(
        QStringLiteral("exit-with-stdin"),
        QStringLiteral("Beenden, sobald die Standardeingabe geschlossen wird"));
    parser.addOption(exitWithStdin);
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("Die zu öffnende Adresse"));
    // Chromium's own switches pass through.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.parse(QApplication::arguments());
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    const QStringList positional = parser.positionalArguments();
    const QUrl url = positional.isEmpty() ? QUrl() : QUrl::fromUserInput(positional.constFirst());
    if (!url.isValid()) {
        std::fputs("trelvo-browser: no address given\n", stderr);
        return 2;
    }

    BrowserMainWindow window(url);
    window.show();

#ifdef Q_OS_UNIX
    if (parser.isSet(exitWithStdin)) {
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(input, &QSocketNotifier::activated, &app, [input] {
            char buffer[256];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                input->setEnabled(false);
                QApplication::quit();
            }
        });
    }
#endif
    return QApplication::exec();
}
