/*
 * Joins the command groups into one table and finds entries by name. The table is built once, on
 * first use, and is not changed afterwards, so the pointers findCliCommand returns stay valid
 * while commands run.
 */
#include "cli/commands/cli_command.h"

#include <algorithm>

const std::vector<CliCommand>& cliCommands() {
    static const std::vector<CliCommand> table = [] {
        std::vector<CliCommand> all;
        for (std::vector<CliCommand> group : {profileCommands(), serverCommands(), eventCommands(),
                                              votingCommands(), receiptCommands()}) {
            all.insert(all.end(), group.begin(), group.end());
        }
        return all;
    }();
    return table;
}

const CliCommand* findCliCommand(const QString& name) {
    const std::vector<CliCommand>& table = cliCommands();
    const auto found = std::find_if(table.begin(), table.end(), [&name](const CliCommand& command) {
        return command.name == name;
    });
    return found == table.end() ? nullptr : &*found;
}
