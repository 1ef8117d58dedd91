#include "core/net/file_read.h"

#include "core/net/http_provider.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QUrl>

namespace {

const QString kTag = QStringLiteral("FileRead");

// Some update servers are set up for browser clients and expect these.
HttpProvider::RawHeaders requestHeaders() {
    return {
        {QByteArrayLiteral("Access-Control-Allow-Origin"), QByteArrayLiteral("*")},
        {QByteArrayLiteral("Access-Control-Allow-Credentials"), QByteArrayLiteral("true")},
        {QByteArrayLiteral("Access-Control-Allow-Headers"),
         QByteArrayLiteral(
             "Origin,Content-Type,X-Amz-Date,Authorization,X-Api-Key,X-Amz-Security-Token,locale")},
        {QByteArrayLiteral("Access-Control-Allow-Methods"), QByteArrayLiteral("POST, OPTIONS")},
    };
}

}  // namespace

QCoro::Task<FileRead::Outcome> FileRead::download(QString url, std::chrono::milliseconds timeout) {
    Log::d(kTag, QStringLiteral("_download url: ") + redactedUrl(url));
    // Owned by this frame, so it lives as long as the request it runs.
    HttpProvider http(timeout, HttpProvider::kDocumentLimit);
    const HttpReply reply = co_await http.get(QUrl(url), requestHeaders());
    if (!reply.statusCode) {
        Log::e(kTag, QStringLiteral("HttpError: ") + reply.statusText);
        co_return Outcome{noAnswerStatus, reply.statusText};
    }
    const QString body = reply.decodedBody();
    if (*reply.statusCode == 200) {
        co_return Outcome{200, body};
    }
    // An error page can be anything up to the size limit: described, not shown.
    Log::e(kTag, QStringLiteral("HttpError: ") + redactedText(body));
    Log::e(kTag,
           QStringLiteral("HttpError: content-type: ") + QString::fromLatin1(reply.contentType));
    Log::e(kTag, QStringLiteral("HttpError: %1").arg(*reply.statusCode));
    co_return Outcome{*reply.statusCode, body};
}
