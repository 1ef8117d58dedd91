#include "core/utils/log.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {

QMutex& printerMutex() {
    static QMutex mutex;
    return mutex;
}

Log::Sink& sink() {
    static Log::Sink s;
    return s;
}

// The ordered printer: one line at a time, in the order they were logged.
void writeLine(const QByteArray& line) {
    if (sink()) {
        sink()(line);
        return;
    }
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

void Log::d(const QString& tag, const QString& text) {
    _print(nullptr, tag + QStringLiteral(":  ") + text);
}

void Log::i(const QString& tag, const QString& text) {
    _print("34m", tag + QStringLiteral(":  ") + text);
}

void Log::w(const QString& tag, const QString& message) {
    _print("95m", tag + QStringLiteral(" [WARNING]:  ") + message);
}

void Log::e(const QString& tag, const QString& message) {
    _print("31m", tag + QStringLiteral(" [ERROR]: ") + message);
}

void Log::spacer() {
    QMutexLocker lock(&printerMutex());
    writeLine(QByteArray());
}

void Log::setSink(Sink s) {
    QMutexLocker lock(&printerMutex());
    sink() = std::move(s);
}

void Log::_print(const char* colourCode, const QString& text) {
    QByteArray composed = text.toUtf8();
    if (colourCode != nullptr) {
        composed = QByteArray("\x1b[") + colourCode + composed + "\x1b[0m";
    }
    QMutexLocker lock(&printerMutex());
    // A text with line breaks becomes several console lines; the colour
    // escape opens the first line and closes the last.
    for (const QByteArray& line : composed.split('\n')) {
        writeLine(line);
    }
}
