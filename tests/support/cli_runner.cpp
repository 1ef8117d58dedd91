/*
 * Runs the command line client once as a child process: it writes the whole input, closes standard
 * input, waits for the end and returns exit code and both outputs in a CliRun. A run that could
 * not start or timed out keeps the exit code -1 and has only err set.
 */
#include "support/cli_runner.h"

#include "support/test_paths.h"

#include <QProcess>

CliRun runCli(const QString& dataDir, QStringList arguments, const QString& input,
              const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // Each prepend goes to the front, so they run in reverse: the last one, --data-dir, ends up
    // first.
    arguments.prepend(QStringLiteral("--password-stdin"));
    arguments.prepend(dataDir);
    arguments.prepend(QStringLiteral("--data-dir"));
    process.start(TestPaths::cliProgram(), arguments);
    CliRun run;
    if (!process.waitForStarted(10000)) {
        run.err = QStringLiteral("did not start");
        return run;
    }
    process.write(input.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("timed out");
        return run;
    }
    // A crash becomes -2, so that it can't be mistaken for an exit code the program chose itself.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() == QProcess::CrashExit) {
        // On Unix the exit code of a crash is the signal's number.
        run.err += QStringLiteral("\n[crashed, signal %1]").arg(process.exitCode());
    }
    return run;
}
