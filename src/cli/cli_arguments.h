#pragma once
// The command line of trelvo-cli: global options, the command words, its
// positional arguments and its options, checked against the command table.

#include "core/utils/result.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

struct CliArguments {
    std::optional<QString> dataDir;
    std::optional<QString> profile;
    bool passwordStdin = false;
    bool json = false;
    bool verbose = false;

    // "profile create", "servers", "vote", ...
    QString command;
    QStringList positional;

    std::optional<QString> out;
    std::optional<QString> participantId;
    std::optional<QString> code;
    std::optional<QString> group;
    std::optional<QString> comment;
    std::optional<QString> exportDir;
    // OPTION=TEXT, in the order given.
    std::vector<std::pair<QString, QString>> optionComments;
    bool yes = false;
    bool open = false;
    bool closed = false;
    bool withCode = false;

    // The arguments after the program name; fails with the usage error text.
    [[nodiscard]] static Result<CliArguments> parse(const QStringList& arguments);
    [[nodiscard]] static QString usage();
};
