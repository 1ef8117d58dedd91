#pragma once
// How participation codes, the code field's text and texts that could not be
// read appear in the log: never the text itself, only its shape.

#include <QString>

#include <optional>

inline QString redactedCode(const std::optional<QString>& code) {
    if (!code) {
        return QStringLiteral("null");
    }
    return QStringLiteral("[redacted, %1 characters]").arg(code->size());
}

// A text that failed to parse may be anything the program reads: a damaged
// profile text holds its encrypted keys, an answer a code. Its length and
// where its first line ends are enough to tell one damage from another.
inline QString redactedText(const QString& text) {
    const qsizetype lineBreak = text.indexOf(u'\n');
    return QStringLiteral("[text of %1 characters, first line break at %2]")
        .arg(QString::number(text.size()),
             lineBreak < 0 ? QStringLiteral("none") : QString::number(lineBreak));
}
