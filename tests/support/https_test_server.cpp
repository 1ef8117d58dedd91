/*
 * Runs a TLS server on loopback whose answers come from a handler. The constructor sets up TLS and
 * then listens; port_ stays 0 if either the certificates or the listening fail. Each request is
 * appended to requests_ before the handler sees it, so even unanswered requests can be inspected.
 * Without a handler the answer is an empty 404.
 */
#include "support/https_test_server.h"

#include "http_method.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

QList<QByteArray> HttpsTestServer::Request::headerValues(const QByteArray& name) const {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            values.append(value);
        }
    }
    return values;
}

HttpsTestServer::HttpsTestServer() {
    if (!certificates_.isValid()) {
        return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setLocalCertificate(certificates_.serverCertificate());
    configuration.setPrivateKey(certificates_.serverKey());
    // Must come before listen(), which would otherwise open a plain TCP server.
    sslSetup(configuration);
    port_ = listen(QHostAddress::LocalHost, 0);
}

QString HttpsTestServer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path);
}

void HttpsTestServer::replyWith(int status, QByteArray body, QByteArray contentType) {
    setHandler(
        [status, body = std::move(body), contentType = std::move(contentType)](const Request&) {
            return Reply{status, body, contentType, false};
        });
}

bool HttpsTestServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // path() leaves out the query, so a request for /a?b=1 is recorded as /a.
    Request recorded{httpMethodName(request.method()), request.url().path(), request.headers(),
                     request.body()};
    requests_.append(recorded);
    const Reply reply = handler_ ? handler_(recorded) : Reply{404, {}, {}, false};
    if (reply.silent) {
        // Returning true claims the request as handled; false would pass it to missingHandler(),
        // which answers 404.
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty()) {
        responder.writeHeader(QByteArrayLiteral("Content-Type"), reply.contentType);
    }
    responder.writeHeader(QByteArrayLiteral("Content-Length"),
                          QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
    return true;
}

void HttpsTestServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

quint16 closedLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    // The system picked this free port; once the probe closes, connections to it are refused until
    // something else binds it.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
