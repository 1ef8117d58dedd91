#pragma once
// A trelvo-client process (the build's or an installed one) on a data folder
// of its own, offscreen or on an X display when one is given, pointed at a
// demo server when one is given, with its log (standard output and error)
// collected as it runs.

#include "support/demo_server.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class ClientProcess {
public:
    ClientProcess(const QString& program, const QString& dataDir, const DemoServer* demo,
                  const QStringList& arguments = {}, const QString& display = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TRELVO_DATA_DIR"), dataDir);
        if (display.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        if (demo != nullptr) {
            env.insert(QStringLiteral("TRELVO_CA_FILE"), demo->caFile());
            env.insert(QStringLiteral("TRELVO_SERVER_LIST"), demo->serverListFile());
            env.insert(QStringLiteral("TRELVO_UPDATE_URL"), demo->updateUrl());
        }
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
    }
    ~ClientProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // Reads the log until it holds `text` or 30 seconds passed.
    bool waitForLog(const QString& text) {
        QDeadlineTimer deadline(30000);
        while (!log.contains(text) && !deadline.hasExpired()) {
            process.waitForReadyRead(100);
            log += QString::fromUtf8(process.readAll());
        }
        return log.contains(text);
    }
    bool finish() {
        const bool finished = process.waitForFinished(30000);
        log += QString::fromUtf8(process.readAll());
        return finished;
    }

    QProcess process;
    QString log;
};
