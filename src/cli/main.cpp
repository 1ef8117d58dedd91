// trelvo-cli: the voting client on the command line.
#include "cli/cli_app.h"
#include "cli/cli_arguments.h"
#include "cli/cli_failure.h"
#include "core/services/controller_registry.h"
#include "core/utils/log.h"
#include "core/utils/process_hardening.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <iostream>
#include <memory>

int main(int argc, char** argv) {
    // Comes before the arguments are read and before a password can be in memory.
    disableCoreDumps();
    QCoreApplication app(argc, argv);
    // The desktop client's name, so that both find the same data folder.
    QCoreApplication::setApplicationName(QStringLiteral("TrelvoClient"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRELVO_VERSION));

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Looked for in the raw arguments ahead of parsing, so help is printed even when the rest of
    // the line is not valid. It also wins over --version.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::cout << CliArguments::usage().toStdString() << std::flush;
        return 0;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        std::cout << "trelvo-cli " TRELVO_VERSION "\n" << std::flush;
        return 0;
    }
    Result<CliArguments> parsed = CliArguments::parse(arguments);
    if (!parsed) {
        std::cerr << parsed.error().toStdString() << "\n\n"
                  << CliArguments::usage().toStdString() << std::flush;
        return CliStatus::kUsage;
    }
    const bool verbose = parsed->verbose;
    // The flag is copied because parsed is moved from below. Without verbose the sink drops the
    // lines; with it they go to stderr, which keeps them out of the command's output on stdout.
    Log::setSink([verbose](const QByteArray& line) {
        if (verbose) {
            std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
            if (!line.endsWith('\n')) {
                std::fputc('\n', stderr);
            }
        }
    });

    auto cli = std::make_unique<CliApp>(std::move(parsed).value());
    // Starts the command from inside the event loop, since an exit called before exec is running
    // has no effect and the program would then wait forever.
    QTimer::singleShot(0, &app, [&app, &cli] {
        QCoro::connect(cli->run(), &app, [](int code) { QCoreApplication::exit(code); });
    });
    const int exitCode = QCoreApplication::exec();
    // The command's objects go first, while the application object still exists, and the
    // controllers are ended after them.
    cli.reset();
    ControllerRegistry::instance().endProgram();
    return exitCode;
}
