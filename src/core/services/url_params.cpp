#include "core/services/url_params.h"

#include "core/protocol/s_utils.h"
#include "core/protocol/value.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QUrl>

namespace {

const QString kTag = QStringLiteral("UrlParams");

// The part before the first `marker`; the whole text when there is none.
QString removeFromParamsBy(const QString& text, const QString& marker) {
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? text : text.left(at);
}

QString cleanUriParams(const QString& text) {
    return removeFromParamsBy(removeFromParamsBy(text, QStringLiteral("%23/")),
                              QStringLiteral("#/"));
}

// A query component: "+" is a blank, then the %-escapes are decoded.
QString decodeQueryComponent(QString component) {
    component.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(component.toLatin1());
}

// The parameters after the first "?"; a later one of the same name wins.
Value queryParameters(const QString& text) {
    Value parameters = Value::object();
    const qsizetype question = text.indexOf(QLatin1Char('?'));
    if (question < 0) {
        return parameters;
    }
    const QStringList pairs = text.mid(question + 1).split(QLatin1Char('&'));
    for (const QString& pair : pairs) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString name = decodeQueryComponent(equals < 0 ? pair : pair.left(equals));
        if (name.isEmpty()) {
            continue;
        }
        const QString value = equals < 0 ? QString() : decodeQueryComponent(pair.mid(equals + 1));
        parameters[name.toStdString()] = toValue(value);
    }
    return parameters;
}

bool isAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0x7f) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString UrlParams::toString() const {
    return QStringLiteral("{shortCode: ") + shortCode + QLatin1Char('}');
}

Result<UrlParams> UrlParams::fromString(const QString& text) {
    const QString trimmed = text.trimmed();
    // The link carries a participation code, which stays out of the log.
    Log::d(kTag, QStringLiteral("UrlParams fromUri: ") + redactedCode(trimmed));
    if (!isAscii(trimmed)) {
        return Result<UrlParams>::failure(QStringLiteral("the link is not ASCII text"));
    }
    const QString cleaned = cleanUriParams(trimmed);
    UrlParams params;
    params.shortCode = SUtils::mapValueUrlDecoded(queryParameters(cleaned), "c");
    if (params.shortCode.isEmpty()) {
        params.shortCode = cleaned;
    }
    Log::i(kTag,
           QStringLiteral("UrlParams: ") + UrlParams{redactedCode(params.shortCode)}.toString());
    return params;
}
