#pragma once
// The HTTP client of one request: a network access manager with the
// program's TLS trust and a real time limit on the whole exchange.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPair>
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

    // The body decoded with the charset its content type names; UTF-8 when it
    // names none or one this program does not know.
    [[nodiscard]] QString decodedBody() const;
};

class HttpProvider {
public:
    using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

    explicit HttpProvider(std::chrono::milliseconds timeout);
    HttpProvider(const HttpProvider&) = delete;
    HttpProvider& operator=(const HttpProvider&) = delete;

    [[nodiscard]] std::chrono::milliseconds timeout() const { return timeout_; }

    // Redirects are not followed: a signed message is meant for one address.
    // The provider must outlive the awaited task.
    [[nodiscard]] QCoro::Task<HttpReply> post(QUrl url, RawHeaders headers, QByteArray body);
    [[nodiscard]] QCoro::Task<HttpReply> get(QUrl url, RawHeaders headers);

    // The system's CA certificates plus those of the TRELVO_CA_FILE setting.
    // Peer verification is always on.
    [[nodiscard]] static QSslConfiguration sslConfiguration();

private:
    [[nodiscard]] QNetworkRequest _request(const QUrl& url, const RawHeaders& headers) const;
    [[nodiscard]] QCoro::Task<HttpReply> _finish(QNetworkReply* reply);

    // The manager goes on the next event-loop turn: a reply it aborted still
    // finishes its clean-up with the manager's network thread after the
    // request has returned.
    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };

    std::chrono::milliseconds timeout_;
    std::unique_ptr<QNetworkAccessManager, DeleteLater> manager_;
};
