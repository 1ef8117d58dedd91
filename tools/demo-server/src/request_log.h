#pragma once
// The demo server's own log of every request and answer, on standard output
// through the program's logging. Secrets never reach it: encrypted fields,
// credentials, passwords and participation codes are replaced by their
// length, and session tokens are shortened.

#include <QByteArray>
#include <QString>

class RequestLog {
public:
    static void request(const QByteArray& method, const QString& target, const QByteArray& body);
    static void answer(const QString& target, int status, const QByteArray& body,
                       const QString& note = {});
    // Whether bodies are logged besides the request and answer lines.
    static void setShowBodies(bool show);

    // A free line of the server (start, faults, delayed answers).
    static void note(const QString& text);

    // `body` with its secrets replaced.
    [[nodiscard]] static QString redact(const QByteArray& body);
};
