#pragma once
// trelvo-cli's run: starts the core, runs the command of the command line
// and prints its outcome as a German text table or one JSON document.

#include "cli/cli_arguments.h"
#include "cli/terminal_interaction.h"

#include <QCoro/QCoroTask>

#include <memory>

class MainController;

class CliApp {
public:
    explicit CliApp(CliArguments arguments);
    ~CliApp();

    // Starts the core, runs the command and yields the exit status.
    QCoro::Task<int> run();

private:
    CliArguments args_;
    MainController* main_ = nullptr;
    std::unique_ptr<TerminalInteraction> interaction_;
};
