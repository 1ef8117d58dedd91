/*
 * Carries one command line call from start-up to its exit status. The constructor puts the
 * terminal interaction into the shared context, and run() then prepares the storage folder, starts
 * the MainController and hands the command a session built on both. Results go to standard output
 * and error texts to standard error, while exceptions derived from std::exception and CliFailure
 * end as a status.
 */
#include "cli/cli_app.h"

#include "cli/cli_failure.h"
#include "cli/cli_session.h"
#include "cli/commands/cli_command.h"
#include "cli/password_prompt.h"
#include "core/services/controller_registry.h"
#include "core/services/main_controller.h"
#include "core/storage/record_store.h"

#include <QStandardPaths>

#include <exception>
#include <iostream>
#include <utility>

CliApp::CliApp(CliArguments arguments) : args_(std::move(arguments)) {
    // With passwordStdin set, standard input is not free for questions, even at a terminal.
    const bool mayPrompt = !args_.passwordStdin && PasswordPrompt::stdinIsTerminal();
    interaction_ = std::make_unique<TerminalInteraction>(args_.yes, mayPrompt);
    ControllerRegistry::instance().context().ui = interaction_.get();
}

CliApp::~CliApp() {
    AppContext& context = ControllerRegistry::instance().context();
    // Cleared only while it still points to this object's interaction, so one installed later by
    // someone else is kept and no dangling pointer stays behind.
    if (context.ui == interaction_.get()) {
        context.ui = nullptr;
    }
}

QCoro::Task<int> CliApp::run() {
    if (args_.dataDir) {
        // Set before the MainController is made, so its start-up already sees the chosen folder.
        qputenv("TRELVO_DATA_DIR", args_.dataDir->toUtf8());
    }
    RecordStore::setDefaultFolder(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    main_ = ControllerRegistry::instance().put(std::make_unique<MainController>(), true);
    // The registered MainController is the context's; the controllers the
    // commands make are given this context.
    const AppContext& context = ControllerRegistry::instance().context();
    // Links handed over for the desktop client stay in their file for it.
    co_await main_->initController(false);
    // Returns ahead of lockFileDelete, so a run whose stores did not open leaves the lock file
    // alone.
    if (main_->storeOpenFailed) {
        std::cerr << main_->storeFailureText().toStdString() << std::endl;
        co_return CliStatus::kFailed;
    }
    CliSession session(args_, context, interaction_.get());
    int status = CliStatus::kOk;
    try {
        const CliCommand* command = findCliCommand(args_.command);
        if (command == nullptr) {
            failWith(CliStatus::kUsage, QStringLiteral("Unbekannter Befehl: ") + args_.command);
        }
        const CliOutput printed = co_await command->run(&session);
        if (args_.json) {
            std::cout << jsonText(printed.json, 2) << std::endl;
        } else {
            std::cout << printed.text.toStdString() << std::flush;
        }
        status = printed.status;
    } catch (const CliFailure& failure) {
        std::cerr << failure.text.toStdString() << std::endl;
        // With --json a CliFailure also reaches standard output as an object, so a script can read
        // the error and its code there.
        if (args_.json) {
            std::cout << jsonText(
                             Value{{"error", str(failure.text)}, {"exit_status", failure.code}}, 2)
                      << std::endl;
        }
        status = failure.code;
    } catch (const std::exception& exception) {
        std::cerr << exception.what() << std::endl;
        status = CliStatus::kFailed;
    }
    main_->lockFileDelete();
    co_return status;
}
