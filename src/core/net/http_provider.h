#pragma once
// The HTTP client of one request: a network access manager with the
// program's TLS trust, a real time limit on the whole exchange and a limit on
// the size of the answer. It talks https only.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// What came back from one exchange. `statusCode` is none when no complete
// HTTP answer arrived (no connection, TLS failure, time-out, broken transfer).
struct HttpReply {
    std::optional<int> statusCode;
    // The reason phrase, or the transport's error text when there is no status.
    QString statusText;
    QByteArray body;
    // The "content-type" header of the answer.
    QByteArray contentType;
    bool timedOut = false;
    // The client refused the exchange itself: an address that is not https://
    // (nothing was sent) or a body beyond the limit (not read). The status
    // text says why, in words for the user.
    bool refusedByClient = false;

    // The body decoded with the charset its content type names; UTF-8 when it
    // names none or one this program does not know.
    [[nodiscard]] QString decodedBody() const;
};

class HttpProvider {
public:
    using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

    // Answers of voting servers and of the server list may be this large.
    static constexpr qint64 kServerAnswerLimit = 16 * 1024 * 1024;
    // Small documents: the update index and the verification status documents.
    static constexpr qint64 kDocumentLimit = 1024 * 1024;

    // A body larger than `bodyLimit` bytes is not read: the exchange is
    // aborted and ends without a status, with tooLargeText() as its text.
    HttpProvider(std::chrono::milliseconds timeout, qint64 bodyLimit);
    ~HttpProvider();
    HttpProvider(const HttpProvider&) = delete;
    HttpProvider& operator=(const HttpProvider&) = delete;

    [[nodiscard]] std::chrono::milliseconds timeout() const { return timeout_; }
    [[nodiscard]] qint64 bodyLimit() const { return bodyLimit_; }

    // Redirects are not followed: a signed message is meant for one address.
    // An address that is not https:// is refused before anything is sent.
    // The provider must outlive the awaited task.
    [[nodiscard]] QCoro::Task<HttpReply> post(QUrl url, RawHeaders headers, QByteArray body);
    [[nodiscard]] QCoro::Task<HttpReply> get(QUrl url, RawHeaders headers);

    // The system's CA certificates plus those of the TRELVO_CA_FILE setting.
    // Peer verification is always on.
    [[nodiscard]] static QSslConfiguration sslConfiguration();

    // The user's text for an answer beyond `bodyLimit` bytes.
    [[nodiscard]] static QString tooLargeText(qint64 bodyLimit);
    // The user's text for an address that is not https://; none for one that is.
    [[nodiscard]] static std::optional<QString> refusedAddress(const QUrl& url);

    // The end of the program's networking, before the application object
    // goes: every exchange under way is aborted (its awaiting coroutine ends
    // with a cancelled answer) and every manager is deleted at once, which
    // stops its network thread. A thread left running would meet the
    // toolkit's and the TLS library's global state while the process tears
    // it down. Later requests are refused without a connection. Every program
    // calls it at its end (ControllerRegistry::endProgram).
    static void endAll();

private:
    [[nodiscard]] QNetworkRequest _request(const QUrl& url, const RawHeaders& headers) const;
    [[nodiscard]] QCoro::Task<HttpReply> _finish(QNetworkReply* reply);
    [[nodiscard]] static HttpReply _refused(const QString& text);

    std::chrono::milliseconds timeout_;
    qint64 bodyLimit_;
    // Null once endAll() has deleted it.
    QPointer<QNetworkAccessManager> manager_;
};
