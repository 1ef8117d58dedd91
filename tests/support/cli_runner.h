#pragma once
// Runs the real trelvo-cli binary on a data folder, with its password (and
// anything else) on standard input.

#include "core/protocol/value.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    [[nodiscard]] Value json() const { return Value::parse(out.toStdString(), nullptr, false); }
};

// `trelvo-cli --data-dir DIR --password-stdin ARGUMENTS...` with `input` on
// standard input and `environment` as its environment.
CliRun runCli(const QString& dataDir, QStringList arguments, const QString& input,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
