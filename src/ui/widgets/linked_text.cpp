/*
 * Builds HTML from plain text in a single pass from left to right. html() walks the matches of
 * addressPattern() and keeps in `done` how much of the raw text is already written. The stretch
 * before a match is escaped, and the match itself goes through anchor(), which picks the link
 * target.
 */
#include "ui/widgets/linked_text.h"

#include <QRegularExpression>

namespace {

// A web address with or without scheme, or an e-mail address. An address
// starting with a scheme or "www." is always a web address.
const QRegularExpression& addressPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"((?:https?://|www\.)[^\s<>"]+|[\w.%+-]+@[\w-]+(?:\.[\w-]+)*\.[A-Za-z]{2,})"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& schemePattern() {
    static const QRegularExpression pattern(QStringLiteral("^https?://"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString anchor(const QString& address, bool hideScheme) {
    QString href = address;
    QString shown = address;
    if (const QRegularExpressionMatch scheme = schemePattern().match(address); scheme.hasMatch()) {
        if (hideScheme) {
            shown = address.mid(scheme.capturedLength());
        }
    } else if (address.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) {
        href = QStringLiteral("https://") + address;
    } else {
        href = QStringLiteral("mailto:") + address;
    }
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), shown.toHtmlEscaped());
}

}  // namespace

QString LinkedText::html(const QString& text, Options options) {
    static const QRegularExpression trailing(QStringLiteral(R"([.,;:!?)\]]+$)"));
    QString html;
    qsizetype done = 0;
    QRegularExpressionMatchIterator matches = addressPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString address = match.captured();
        address.remove(trailing);
        if (address.isEmpty()) {
            continue;
        }
        // Escaping works piece by piece because the match positions count characters of the raw
        // text; escaping the whole text first would shift them.
        html += text.mid(done, match.capturedStart() - done).toHtmlEscaped();
        html += anchor(address, options.hideScheme);
        // What was cut off the end stays with the text after it.
        done = match.capturedStart() + address.size();
    }
    html += text.mid(done).toHtmlEscaped();
    // This comes after the escaping, which would otherwise turn the tags into visible text.
    if (options.lineBreaks) {
        html.replace(u'\n', QStringLiteral("<br>"));
    }
    return html;
}
