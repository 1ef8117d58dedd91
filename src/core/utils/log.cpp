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

// Control characters from outside (server answers, file contents, organiser
// texts) must not move the cursor, recolour or clear the terminal: each one
// becomes a visible "\xNN" (C1 controls "\u00NN"). So do the direction marks
// and overrides, which would show a line in another order than it was
// written, and the Unicode line and paragraph separators. Line breaks and
// tabs stay; a line break is split into console lines below.
QString escapedControls(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'\n' || code == u'\t') {
            escaped += c;
        } else if (code < 0x20 || code == 0x7f) {
            escaped += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        } else if ((code >= 0x80 && code <= 0x9f) || code == 0x200e || code == 0x200f ||
                   (code >= 0x2028 && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069)) {
            escaped += QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0'));
        } else {
            escaped += c;
        }
    }
    return escaped;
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
    QByteArray composed = escapedControls(text).toUtf8();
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
