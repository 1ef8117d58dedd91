#include "core/utils/log.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// A long message (a server's answer, a list) shows its first lines and says
// how much was left out; TRELVO_LOG_FULL=1 writes every line in full.
constexpr qsizetype kMaxLines = 40;
constexpr qsizetype kMaxLineLength = 2000;

bool fullLog() {
    static const bool full = qEnvironmentVariableIntValue("TRELVO_LOG_FULL") != 0;
    return full;
}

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

// The first lines of a long text, each cut to a readable length, and a
// last line that tells what was left out.
QString bounded(const QString& text) {
    const qsizetype breaks = text.count(u'\n');
    if (fullLog() || (breaks < kMaxLines && text.size() <= kMaxLineLength)) {
        return text;
    }
    bool cut = breaks >= kMaxLines;
    QStringList lines;
    qsizetype from = 0;
    while (from <= text.size() && lines.size() < kMaxLines) {
        qsizetype end = text.indexOf(u'\n', from);
        if (end < 0) {
            end = text.size();
        }
        QString line = text.mid(from, std::min(end - from, kMaxLineLength));
        if (end - from > kMaxLineLength) {
            line += QStringLiteral(" [… %1 more characters]").arg(end - from - kMaxLineLength);
            cut = true;
        }
        lines << line;
        from = end + 1;
    }
    if (!cut) {
        return text;
    }
    if (breaks >= kMaxLines) {
        lines << QStringLiteral(
                     "[… %1 more lines, %2 characters in all; TRELVO_LOG_FULL=1 shows "
                     "them]")
                     .arg(breaks + 1 - kMaxLines)
                     .arg(text.size());
    }
    return lines.join(u'\n');
}

// What is written in one burst: the messages logged until the event loop
// has handled what was waiting when the first of them came. Debug and info
// messages of one kind (a tag and the text up to its first colon, such as
// one line per voting of a long list) are written up to kMaxRepeats times a
// burst; the rest is counted and told at its end.
constexpr int kMaxRepeats = 50;

struct Burst {
    bool flushPending = false;
    QHash<QString, int> written;
    QHash<QString, int> skipped;
    QStringList skippedKinds;  // in the order they were first skipped
};

Burst& burst() {
    static Burst b;
    return b;
}

QString kindOf(const QString& tag, const QString& text) {
    constexpr qsizetype kMaxKind = 40;
    qsizetype end = text.indexOf(u':');
    if (end < 0 || end > kMaxKind) {
        end = std::min(text.size(), kMaxKind);
    }
    return tag + QStringLiteral(":  ") + text.left(end);
}

// Whether a debug or info message is written; only while an event loop
// ends the bursts.
bool admitted(const QString& tag, const QString& text) {
    if (fullLog() || QCoreApplication::instance() == nullptr) {
        return true;
    }
    const QString kind = kindOf(tag, text);
    QMutexLocker lock(&printerMutex());
    Burst& b = burst();
    if (++b.written[kind] <= kMaxRepeats) {
        return true;
    }
    if (b.skipped[kind]++ == 0) {
        b.skippedKinds << kind;
    }
    return false;
}

void writeLine(const QByteArray& line);

// The end of a burst: what was left out is told, and everything goes out.
void endBurst() {
    QMutexLocker lock(&printerMutex());
    Burst& b = burst();
    for (const QString& kind : std::as_const(b.skippedKinds)) {
        writeLine(escapedControls(QStringLiteral("%1 [… and %2 more lines like this; "
                                                 "TRELVO_LOG_FULL=1 shows them]")
                                      .arg(kind, QString::number(b.skipped.value(kind))))
                      .toUtf8());
    }
    b = Burst();
    std::fflush(stdout);
}

// Lines are written at once and reach the terminal or file together at the
// end of their burst. Without an application object each message is flushed
// by itself.
void flushSoon(bool now) {
    if (now || QCoreApplication::instance() == nullptr) {
        std::fflush(stdout);
    }
    if (QCoreApplication::instance() == nullptr || burst().flushPending) {
        return;
    }
    burst().flushPending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { endBurst(); }, Qt::QueuedConnection);
}

// The ordered printer: one line at a time, in the order they were logged.
void writeLine(const QByteArray& line) {
    if (sink()) {
        sink()(line);
        return;
    }
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

void Log::d(const QString& tag, const QString& text) {
    if (admitted(tag, text)) {
        _print(nullptr, tag + QStringLiteral(":  ") + text);
    }
}

void Log::i(const QString& tag, const QString& text) {
    if (admitted(tag, text)) {
        _print("34m", tag + QStringLiteral(":  ") + text);
    }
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
    flushSoon(false);
}

void Log::setSink(Sink s) {
    QMutexLocker lock(&printerMutex());
    sink() = std::move(s);
}

void Log::_print(const char* colourCode, const QString& text) {
    QByteArray composed = escapedControls(bounded(text)).toUtf8();
    if (colourCode != nullptr) {
        composed = QByteArray("\x1b[") + colourCode + composed + "\x1b[0m";
    }
    QMutexLocker lock(&printerMutex());
    // A text with line breaks becomes several console lines; the colour
    // escape opens the first line and closes the last.
    for (const QByteArray& line : composed.split('\n')) {
        writeLine(line);
    }
    // Warnings and errors are out before anything else can happen.
    flushSoon(colourCode != nullptr && qstrcmp(colourCode, "34m") != 0);
}
