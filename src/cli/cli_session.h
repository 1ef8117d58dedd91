#pragma once
// What trelvo-cli's commands share in one run: the command line, the profile
// it chooses and unlocks, and the server and event named on it.

#include "cli/cli_arguments.h"
#include "cli/terminal_interaction.h"
#include "core/services/app_context.h"
#include "core/utils/secret_bytes.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class ApiServer;
class MainController;
class VotingEvent;
class Wallet;

class CliSession {
public:
    struct StoredProfile {
        QString id;
        std::shared_ptr<Wallet> wallet;
    };

    // `context` holds the started MainController and `interaction` as its port.
    CliSession(CliArguments arguments, const AppContext& context, TerminalInteraction* interaction);

    [[nodiscard]] const CliArguments& args() const { return args_; }
    // What the controllers the commands make are given.
    [[nodiscard]] const AppContext& context() const { return context_; }
    [[nodiscard]] MainController* main() const { return main_; }
    [[nodiscard]] TerminalInteraction* interaction() const { return interaction_; }

    // Every readable stored profile with its id, latest change first.
    [[nodiscard]] std::vector<StoredProfile> storedProfiles() const;
    // --profile, else the only profile, else the last used one; fails with 3.
    [[nodiscard]] StoredProfile chooseProfile() const;
    // As chooseProfile, but none when there is no profile at all.
    [[nodiscard]] std::optional<StoredProfile> chooseProfileIfAny() const;
    // From standard input with --password-stdin, else hidden on the terminal.
    [[nodiscard]] PwdBytes readPassword(const QString& prompt) const;
    // Unlocks the chosen profile and makes it current.
    StoredProfile unlockProfile();

    // SERVER as a URL, a host of the server list or a short code.
    QCoro::Task<std::shared_ptr<ApiServer>> resolveServer(QString text);
    // The server with its details (keys, groups) fetched.
    QCoro::Task<std::shared_ptr<ApiServer>> serverWithDetails(QString text);
    // The event named by its id (or its reference after "#"), with its details.
    QCoro::Task<std::shared_ptr<VotingEvent>> loadEvent(std::shared_ptr<ApiServer> server,
                                                        QString name);
    // The event and the server's full list of its votings.
    QCoro::Task<std::shared_ptr<VotingEvent>> loadVotings(std::shared_ptr<ApiServer> server,
                                                          QString name);

private:
    CliArguments args_;
    const AppContext& context_;
    MainController* main_ = nullptr;
    TerminalInteraction* interaction_ = nullptr;
};
