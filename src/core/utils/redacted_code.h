#pragma once
// How participation codes, the code field's text, texts that could not be
// read and addresses appear in the log: never the secret itself, only its shape.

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

// An address as it may go to the log. Its query and fragment are where a
// verification session, a code or a token travels; only their lengths show,
// the part before them tells one address from another.
inline QString redactedUrl(const std::optional<QString>& url) {
    if (!url) {
        return QStringLiteral("null");
    }
    const qsizetype query = url->indexOf(u'?');
    const qsizetype fragment = url->indexOf(u'#');
    const qsizetype end = query < 0 ? fragment : (fragment < 0 ? query : qMin(query, fragment));
    if (end < 0) {
        return *url;
    }
    QString shown = url->left(end);
    if (query >= 0 && query == end) {
        const qsizetype queryEnd = fragment > query ? fragment : url->size();
        shown += u'?' + redactedCode(url->mid(query + 1, queryEnd - query - 1));
    }
    if (fragment >= 0) {
        shown += u'#' + redactedCode(url->mid(fragment + 1));
    }
    return shown;
}
