#pragma once
// Captures the program's log lines while it lives, as bytes (exactly as
// written, colour escapes included) and as text.

#include "core/utils/log.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>

class LogCapture {
public:
    LogCapture() {
        Log::setSink([this](const QByteArray& line) {
            rawLines.append(line);
            lines.append(QString::fromUtf8(line));
        });
    }
    ~LogCapture() { Log::setSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True when any line holds `text`.
    [[nodiscard]] bool contains(const QString& text) const { return !lines.filter(text).isEmpty(); }
    [[nodiscard]] QString all() const { return lines.join(QLatin1Char('\n')); }

    QStringList lines;
    QByteArrayList rawLines;
};
