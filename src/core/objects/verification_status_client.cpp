/*
 * Gets a verification service's status document and takes it apart. fetch downloads the text and
 * logs it only in the form redactedDocument gives; read is a separate step that turns that text
 * into a VerificationStatus. Nothing is kept between calls, so the caller passes the text from one
 * to the other. Failures travel as Result values in both steps.
 */
#include "core/objects/verification_status_client.h"

#include "core/net/http_provider.h"
#include "core/protocol/json_reader.h"
#include "core/protocol/value.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QUrl>

#include <chrono>

namespace {

const QString kTag = QStringLiteral("VerificationStatusClient");

}  // namespace

// The url is taken by value because the coroutine outlives the call expression; a reference could
// dangle once it suspends.
QCoro::Task<Result<QString>> VerificationStatusClient::fetch(QString url) {
    HttpProvider http{std::chrono::milliseconds(fetchTimeoutMs), maxDocumentBytes};
    const HttpReply reply = co_await http.get(QUrl(url), {});
    const QString body = reply.decodedBody();
    // Logged before the status is checked, so the body of a refused request shows up in the log
    // too, redacted in the same way.
    Log::d(kTag, QStringLiteral("fetch; response: ") + redactedDocument(body));
    // A reply without any status code counts as failed; testing that first keeps the dereferences
    // behind it valid.
    if (!reply.statusCode || *reply.statusCode < 200 || *reply.statusCode > 299) {
        Log::w(kTag, QStringLiteral("fetch; error: ") + reply.statusText);
        co_return Result<QString>::failure(reply.statusText);
    }
    co_return body;
}

Result<VerificationStatus> VerificationStatusClient::read(const QString& text) {
    using Read = Result<VerificationStatus>;
    const Result<Value> parsed = JsonReader::read(text.toUtf8());
    if (!parsed) {
        return Read::failure(parsed.error());
    }
    const Value& document = *parsed;
    if (!document.is_object()) {
        return Read::failure(QStringLiteral("not a JSON object"));
    }
    // Keeps three cases apart: a missing or null member gives an empty optional, a text gives its
    // trimmed form (" abc " becomes "abc"), and any other kind is a failure.
    const auto textMember = [&document](const char* key) -> Result<std::optional<QString>> {
        if (!document.contains(key) || document[key].is_null()) {
            return std::optional<QString>();
        }
        if (!document[key].is_string()) {
            return Result<std::optional<QString>>::failure(
                QStringLiteral("a member is not a text"));
        }
        return std::optional<QString>(toQString(document[key]).trimmed());
    };
    const Result<std::optional<QString>> redirect = textMember("redirect");
    const Result<std::optional<QString>> urlStatus = textMember("url_status");
    const Result<std::optional<QString>> credential = textMember("credential");
    // All three results must be checked before they are dereferenced below.
    for (const auto* member : {&redirect, &urlStatus, &credential}) {
        if (!*member) {
            return Read::failure(member->error());
        }
    }
    // The values follow the field order of VerificationStatus; the nullopt is the outer optional
    // of profile, meaning that the document names none.
    VerificationStatus status{*redirect, *urlStatus, std::nullopt, *credential};
    if (document.contains("profile")) {
        // KeyData gets the whole document, not just the "profile" member. Even an empty result
        // sets the outer optional, so "profile named without a participant" stays distinct from
        // "no profile".
        Result<std::optional<KeyData>> profile = KeyData::fromMap(document);
        if (!profile) {
            return Read::failure(profile.error());
        }
        status.profile = std::move(profile).value();
    }
    return status;
}

QString VerificationStatusClient::redactedDocument(const QString& text) {
    Result<Value> read = JsonReader::read(text.toUtf8());
    // Text that is no JSON object has no members to redact one by one, so it goes through
    // redactedText as a whole.
    if (!read || !read->is_object()) {
        return redactedText(text);
    }
    Value& document = *read;
    // The service's addresses carry the session, which is as good as the
    // credential to whoever polls with it first.
    for (auto& [key, member] : document.items()) {
        // The prefix covers "url_status" and any other member named in that style, including ones
        // that read ignores.
        if ((key == "redirect" || key.starts_with("url_")) && member.is_string()) {
            member = redactedUrl(toQString(member)).toStdString();
        }
    }
    if (document.contains("credential")) {
        const Value& credential = document["credential"];
        // The length is that of the untrimmed text; a credential of another kind is shown as "(0
        // characters)".
        const qsizetype length = credential.is_string() ? toQString(credential).size() : 0;
        document["credential"] = QStringLiteral("(%1 characters)").arg(length).toStdString();
    }
    return QString::fromStdString(jsonText(document));
}
