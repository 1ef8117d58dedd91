/*
 * Formats one line per request and answer, followed by the body when bodies are shown. Targets and
 * bodies both pass through redact(), which walks a JSON object or array by key and treats
 * everything else as lines of text or form fields. The switch for bodies is shared by the whole
 * process and does not affect the request and answer lines.
 */
#include "request_log.h"

#include "core/protocol/json_reader.h"
#include "core/protocol/value.h"
#include "core/utils/log.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kTag = QStringLiteral("DemoServer");
bool showBodies = true;

QString hidden(qsizetype length) {
    return QStringLiteral("<%1 characters redacted>").arg(length);
}

bool secretKey(const std::string& key) {
    // The match is exact and case-sensitive, apart from the rule that any key ending in '~' counts
    // as secret.
    return key == "credential" || key == "password" || key == "code" || key == "codes" ||
           (!key.empty() && key.back() == '~');
}

void redactJson(Value& value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (secretKey(key)) {
                // A secret member is replaced whole, even when it is an object or array. The
                // length is that of its JSON text, so the string 1234 is reported as 6 characters,
                // quotes included.
                member = hidden(qsizetype(member.dump().size())).toStdString();
            } else {
                redactJson(member);
            }
        }
    } else if (value.is_array()) {
        for (Value& item : value) {
            redactJson(item);
        }
    }
}

// Message lines ("Key~: value", "credential: value") and form fields.
QString redactText(QString text) {
    // The first group keeps the key, the colon and the blanks, the second takes the value:
    // "credential: 0123" becomes "credential: <4 characters redacted>". A key without a value on
    // its line does not match and stays as it is.
    static const QRegularExpression line(
        QStringLiteral(
            R"(^(\s*(?:- )?(?:[^\s:]+~|[Cc]redential|[Pp]assword|Lot-Code)\s*:[ \t]*)(\S.*)$)"),
        QRegularExpression::MultilineOption);
    QStringList lines = text.split(u'\n');
    for (QString& each : lines) {
        const QRegularExpressionMatch match = line.match(each);
        if (match.hasMatch()) {
            each = match.captured(1) + hidden(match.capturedLength(2));
        }
    }
    text = lines.join(u'\n');
    // The value runs to the next '&', so the fields after it stay readable.
    static const QRegularExpression formField(QStringLiteral("(password=)([^&]*)"));
    QRegularExpressionMatch field = formField.match(text);
    if (field.hasMatch()) {
        text.replace(field.capturedStart(2), field.capturedLength(2),
                     hidden(field.capturedLength(2)));
    }
    return text;
}

// Bodies beyond this (hostile answers of the fault injection) are only counted.
constexpr qsizetype kShownBodyBytes = 256 * 1024;

}  // namespace

QString RequestLog::redact(const QByteArray& body) {
    QString text;
    // Hostile answers nest deeper than a walk over a Value can follow.
    Result<Value> json = JsonReader::read(body);
    // A bare JSON scalar has no keys to judge by, so it is handled as text.
    if (json && (json->is_object() || json->is_array())) {
        Value copy = std::move(json).value();
        redactJson(copy);
        text = QString::fromStdString(copy.dump());
    } else {
        text = redactText(QString::fromUtf8(body));
    }
    // Runs on the result of both branches. Four digits remain to tell sessions apart:
    // "session=ab12cd34" becomes "session=ab12…".
    static const QRegularExpression session(QStringLiteral("(session=[0-9a-f]{4})[0-9a-f]+"));
    return text.replace(session, QStringLiteral("\\1…"));
}

void RequestLog::request(const QByteArray& method, const QString& target, const QByteArray& body) {
    Log::spacer();
    Log::i(kTag, QStringLiteral("<- %1 %2 (%3 bytes)")
                     .arg(QString::fromLatin1(method), redact(target.toUtf8()))
                     .arg(body.size()));
    if (showBodies && !body.isEmpty()) {
        Log::d(kTag, QStringLiteral("request body:\n") + redact(body));
    }
}

void RequestLog::answer(const QString& target, int status, const QByteArray& body,
                        const QString& note) {
    Log::i(kTag, QStringLiteral("-> %1 for %2 (%3 bytes)%4")
                     .arg(status)
                     .arg(redact(target.toUtf8()))
                     .arg(body.size())
                     .arg(note.isEmpty() ? QString() : QStringLiteral(" [") + note + u']'));
    // The size is tested before redact(), so a huge body is neither parsed nor copied.
    if (showBodies && body.size() > kShownBodyBytes) {
        Log::d(kTag, QStringLiteral("answer body: %1 bytes, not shown").arg(body.size()));
    } else if (showBodies && !body.isEmpty()) {
        Log::d(kTag, QStringLiteral("answer body:\n") + redact(body));
    }
}

void RequestLog::setShowBodies(bool show) {
    showBodies = show;
}

void RequestLog::note(const QString& text) {
    Log::i(kTag, text);
}
