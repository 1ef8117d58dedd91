// trelvo-browser: opens the address it is given in one window and ends when
// that window is closed. trelvo-client starts it for the identity
// verification and hands it the address as the first line of its standard
// input: the address carries the verification session, and a command line
// is open to every account on the machine. With --exit-with-stdin it also
// ends when the client closes its standard input (or dies), so no window
// outlives the client. By hand the address may be given as the argument.
#include "browser/browser_main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>
#include <QUrl>

#include <cstdio>
#include <string>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The first line of standard input, without its line end. Read byte by byte
// so that nothing after it is taken from the input that --exit-with-stdin
// watches.
QString firstLineOfInput() {
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::string line;
    // An address is far shorter; more is no address.
    constexpr std::size_t limit = 64 * 1024;
    for (int c = std::fgetc(stdin); c != EOF && c != '\n' && line.size() < limit;
         c = std::fgetc(stdin)) {
        line.push_back(char(c));
    }
    return QString::fromUtf8(line).trimmed();
}

}  // namespace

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
    parser.addPositionalArgument(
        QStringLiteral("url"),
        QStringLiteral("Die zu öffnende Adresse; ohne sie die erste Zeile der Standardeingabe"),
        QStringLiteral("[url]"));
    // Chromium's own switches pass through.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.parse(QApplication::arguments());
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    const QStringList positional = parser.positionalArguments();
    const QString address = positional.isEmpty() ? firstLineOfInput() : positional.constFirst();
    const QUrl url = address.isEmpty() ? QUrl() : QUrl::fromUserInput(address);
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
