#pragma once
// The demo server's command line.

#include "answer_profile.h"
#include "core/utils/result.h"

#include <QString>
#include <QStringList>

struct CommandLine {
    quint16 port = 47443;
    QString stateDir;    // default: ~/.trelvo-demo-server
    QString dataFile;    // default: the demo data of the source tree
    QStringList faults;  // "kind[:message-type]", for every matching request
    AnswerProfile answers = AnswerProfile::full;
    bool reset = false;
    bool exitWithStdin = false;
    bool quiet = false;
    bool help = false;

    [[nodiscard]] static Result<CommandLine> parse(const QStringList& arguments);
    [[nodiscard]] static QString usage();
};
