#pragma once
// The program's only logging facility: tagged lines on standard output, with
// ANSI colours for info (blue), warnings (bright magenta) and errors (red).

#include <QByteArray>
#include <QString>

#include <functional>

class Log {
public:
    static void d(const QString& tag, const QString& text);
    static void i(const QString& tag, const QString& text);
    static void w(const QString& tag, const QString& message);
    static void e(const QString& tag, const QString& message);
    // An empty line, written directly.
    static void spacer();

    // Where console lines go (each without its line break). Tests capture the
    // log through this; an empty function restores standard output.
    using Sink = std::function<void(const QByteArray& line)>;
    static void setSink(Sink sink);

private:
    static void _print(const char* colourCode, const QString& text);
};
