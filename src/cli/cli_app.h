#pragma once
// trelvo-cli's commands: each runs the operations of the model and the
// screen controllers that the matching screen runs, and prints the outcome as
// a German text table or one JSON document.

#include "cli/cli_arguments.h"
#include "cli/terminal_interaction.h"
#include "core/protocol/value.h"
#include "core/utils/secret_bytes.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class ApiServer;
class MainController;
class VotingEvent;
class Wallet;

class CliApp {
public:
    // The exit statuses.
    static constexpr int kOk = 0;
    static constexpr int kFailed = 1;
    static constexpr int kUsage = 2;
    static constexpr int kNoProfile = 3;

    explicit CliApp(CliArguments arguments);
    ~CliApp();

    // Starts the core, runs the command and yields the exit status.
    QCoro::Task<int> run();

private:
    struct StoredProfile {
        QString id;
        std::shared_ptr<Wallet> wallet;
    };
    // What the command prints: the text and the JSON form.
    struct Printed {
        QString text;
        Value json = Value::object();
    };

    QCoro::Task<Printed> _dispatch();

    QCoro::Task<Printed> _profileCreate();
    Printed _profileList();
    QCoro::Task<Printed> _profileExport();
    QCoro::Task<Printed> _profileImport();
    QCoro::Task<Printed> _profileDelete();
    QCoro::Task<Printed> _servers();
    QCoro::Task<Printed> _connect();
    QCoro::Task<Printed> _register();
    QCoro::Task<Printed> _signin();
    QCoro::Task<Printed> _redeem();
    QCoro::Task<Printed> _collect();
    QCoro::Task<Printed> _groups();
    QCoro::Task<Printed> _events();
    Printed _myEvents();
    QCoro::Task<Printed> _votings();
    QCoro::Task<Printed> _show();
    QCoro::Task<Printed> _vote();
    QCoro::Task<Printed> _results();

    // Every readable stored profile with its id, latest change first.
    [[nodiscard]] std::vector<StoredProfile> _storedProfiles() const;
    // --profile, else the only profile, else the last used one; fails with 3.
    [[nodiscard]] StoredProfile _chooseProfile() const;
    [[nodiscard]] std::optional<StoredProfile> _chooseProfileIfAny() const;
    [[nodiscard]] PwdBytes _readPassword(const QString& prompt) const;
    // Unlocks the chosen profile and makes it current.
    StoredProfile _unlockProfile();
    // SERVER as a URL, a host of the server list or a short code.
    QCoro::Task<std::shared_ptr<ApiServer>> _resolveServer(QString text);
    // The server with its details (keys, groups) fetched.
    QCoro::Task<std::shared_ptr<ApiServer>> _serverWithDetails(QString text);
    // The event named by its id (or its reference after "#"), with its details.
    QCoro::Task<std::shared_ptr<VotingEvent>> _loadEvent(std::shared_ptr<ApiServer> server,
                                                         QString name);
    // The event and the server's full list of its votings.
    QCoro::Task<std::shared_ptr<VotingEvent>> _loadVotings(std::shared_ptr<ApiServer> server,
                                                           QString name);

    CliArguments args_;
    MainController* main_ = nullptr;
    std::unique_ptr<TerminalInteraction> interaction_;
};
