#pragma once
// trelvo-cli's command table: per command its words, how many arguments and
// which options it takes, its lines of the usage text and the code that runs it.

#include "core/protocol/value.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

class CliSession;

// What a command prints: the text, and the document --json prints instead.
struct CliOutput {
    QString text;
    Value json = Value::object();
    // The exit status of a command that printed its outcome.
    int status = 0;
};

struct CliCommand {
    // Runs the command in `session`; a failure ends it with a CliFailure.
    using Run = QCoro::Task<CliOutput> (*)(CliSession* session);

    // "profile create", "vote", ...
    QString name;
    int minArguments = 0;
    // -1: no limit.
    int maxArguments = 0;
    // The command's own options; the global ones fit every command.
    QStringList options;
    // Options the command cannot do without.
    QStringList requiredOptions;
    // Its lines in the usage text.
    QString usage;
    Run run = nullptr;
};

// Every command, in the order of the usage text.
[[nodiscard]] const std::vector<CliCommand>& cliCommands();
// The command called `name`; nullptr when there is none.
[[nodiscard]] const CliCommand* findCliCommand(const QString& name);

// The groups of the table, each in the order of the usage text.
[[nodiscard]] std::vector<CliCommand> profileCommands();
[[nodiscard]] std::vector<CliCommand> serverCommands();
[[nodiscard]] std::vector<CliCommand> eventCommands();
[[nodiscard]] std::vector<CliCommand> votingCommands();
[[nodiscard]] std::vector<CliCommand> receiptCommands();

// For the JSON documents.
inline std::string str(const QString& text) {
    return text.toStdString();
}

inline QString yesNo(bool value) {
    return value ? QStringLiteral("ja") : QStringLiteral("nein");
}
