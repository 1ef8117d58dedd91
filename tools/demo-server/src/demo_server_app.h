#pragma once
// Puts the demo together: reads the demo data, prepares the state folder
// (certificates, keys, stored state), starts the HTTPS front with one voting
// server per entry of the data, and writes the files a client needs to talk
// to it.

#include "command_line.h"
#include "core/utils/result.h"
#include "demo_http_server.h"
#include "state_store.h"

#include <QString>

#include <memory>
#include <optional>

class DemoServerApp {
public:
    [[nodiscard]] Status start(const CommandLine& line);

    // The machine-readable first line of standard output: one JSON object
    // with "port", "base_url", "ca_file", "state_dir", "server_list_file",
    // "client_env_file", "update_url" and "servers" (path -> URL).
    [[nodiscard]] QString readyLine() const;
    // The ready participation codes and accounts, for people.
    [[nodiscard]] QString codeListing() const;

private:
    [[nodiscard]] Status _writeClientFiles() const;
    void _saveState() const;
    [[nodiscard]] QString _baseUrl() const;
    [[nodiscard]] QString _file(const QString& name) const;

    QString stateDir_;
    quint16 port_ = 0;
    std::unique_ptr<DemoHttpServer> http_;
    std::optional<StateStore> state_;
    QList<DemoServerData> data_;
};
