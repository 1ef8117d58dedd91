#include "core/objects/short_code.h"

#include <QStringList>

ShortCode::ShortCode(const QString& text) {
    QString rest = text.trimmed();
    if (rest.contains(QLatin1Char('@'))) {
        const QStringList pieces = rest.split(QLatin1Char('@'));
        // With several "@" the first and last pieces count, so "A@B@C" gives lotCode "A" and goes
        // on with "C".
        lotCode = pieces.first();
        rest = pieces.last();
    }
    if (rest.isEmpty()) {
        return;
    }
    const QStringList parts = rest.split(QLatin1Char('.'));
    // Three or more parts, as in "a.b.c", leave both the event and the server code empty.
    if (parts.size() == 2) {
        eventCode = QStringLiteral("#") + parts[0];
        serverCode = parts[1].toLower();
    } else if (parts.size() == 1) {
        serverCode = parts[0].toLower();
    }
}
