#pragma once
// A real HTTPS server on loopback for tests, with its own fresh CA. It records
// every request exactly as received and answers through a handler the test
// sets: any status, body and content type, or no answer at all.

#include "support/test_certificates.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class HttpsTestServer : public QAbstractHttpServer {
public:
    struct Request {
        QByteArray method;
        QString path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // Every value of the header `name` (compared without regard to case).
        [[nodiscard]] QList<QByteArray> headerValues(const QByteArray& name) const;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = QByteArrayLiteral("text/plain; charset=utf-8");
        // Keep the connection open and never answer.
        bool silent = false;
    };
    using Handler = std::function<Reply(const Request&)>;

    // Listens on 127.0.0.1 at a free port; check isListening().
    HttpsTestServer();

    [[nodiscard]] bool isListening() const { return port_ != 0; }
    [[nodiscard]] quint16 port() const { return port_; }
    // https://127.0.0.1:<port> followed by `path`.
    [[nodiscard]] QString url(const QString& path = QStringLiteral("/")) const;
    // The CA that signed the server certificate, as a PEM file.
    [[nodiscard]] QString caFile() const { return certificates_.caFile(); }

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // Answers every request with this status, body and content type.
    void replyWith(int status, QByteArray body,
                   QByteArray contentType = QByteArrayLiteral("text/plain; charset=utf-8"));
    [[nodiscard]] const QList<Request>& requests() const { return requests_; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    TestCertificates certificates_;
    Handler handler_;
    QList<Request> requests_;
    quint16 port_ = 0;
};

// A loopback port on which nothing listens.
[[nodiscard]] quint16 closedLoopbackPort();
