#include "core/net/http_provider.h"

#include "core/utils/constants.h"
#include "core/utils/log.h"

#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <openssl/crypto.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

const QString kTag = QStringLiteral("HttpProvider");

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QByteArray charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        if (part.toLower().startsWith("charset=")) {
            QByteArray name = part.mid(8).trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) {
                name = name.mid(1, name.size() - 2);
            }
            return name;
        }
    }
    return {};
}

// The text of a request made after the end of the program's networking.
QString endedText() {
    return QStringLiteral("Das Programm wird beendet");
}

// Transport failures (no connection, TLS, cancelled) rather than HTTP statuses.
bool isTransportError(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

const QList<QSslCertificate>& systemCaCertificates() {
    static const QList<QSslCertificate> certificates = QSslConfiguration::systemCaCertificates();
    return certificates;
}

// OpenSSL frees its global state from an exit handler, at the same time as a
// network thread that endAll() stopped may still be leaving (the thread frees
// its own TLS state as its last step, after the toolkit has seen it finish),
// and the two corrupt the heap. The process gives the memory back anyway, so
// OpenSSL keeps its state to the end. This must be its first initialisation,
// hence before main.
[[maybe_unused]] const bool openSslWithoutExitHandler =
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// Every manager that still exists: those of exchanges under way, and those
// whose provider is gone and that wait for deleteLater, which a program that
// has left its event loop never runs.
struct Managers {
    std::vector<QPointer<QNetworkAccessManager>> live;
    bool ended = false;
};

Managers& managers() {
    static Managers state;
    return state;
}

QNetworkAccessManager* newManager() {
    Managers& state = managers();
    if (state.ended) {
        return nullptr;
    }
    std::erase_if(state.live, [](const QPointer<QNetworkAccessManager>& m) { return m.isNull(); });
    auto* manager = new QNetworkAccessManager;
    state.live.emplace_back(manager);
    return manager;
}

}  // namespace

QString HttpReply::decodedBody() const {
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            return decoder.decode(body);
        }
    }
    return QString::fromUtf8(body);
}

HttpProvider::HttpProvider(std::chrono::milliseconds timeout, qint64 bodyLimit)
    : timeout_(timeout), bodyLimit_(bodyLimit), manager_(newManager()) {}

HttpProvider::~HttpProvider() {
    // The manager goes on the next event-loop turn: a reply it aborted still
    // finishes its clean-up with the manager's network thread after the
    // request has returned.
    if (manager_) {
        manager_->deleteLater();
    }
}

void HttpProvider::endAll() {
    Managers& state = managers();
    // Set first: a coroutine that an abort resumes may try another request.
    state.ended = true;
    const std::vector<QPointer<QNetworkAccessManager>> live = std::exchange(state.live, {});
    for (const QPointer<QNetworkAccessManager>& manager : live) {
        if (manager.isNull()) {
            continue;
        }
        for (const QPointer<QNetworkReply> reply : manager->findChildren<QNetworkReply*>()) {
            // Finishes the reply at once, so its coroutine ends and frees
            // what it holds.
            if (reply) {
                reply->abort();
            }
        }
    }
    int ended = 0;
    for (const QPointer<QNetworkAccessManager>& manager : live) {
        if (!manager.isNull()) {
            delete manager.data();
            ++ended;
        }
    }
    if (ended > 0) {
        Log::d(kTag, QStringLiteral("endAll: %1 network managers ended").arg(ended));
    }
}

QString HttpProvider::tooLargeText(qint64 bodyLimit) {
    return QStringLiteral("Antwort zu groß (über %1 MiB)").arg(bodyLimit / (1024 * 1024));
}

std::optional<QString> HttpProvider::refusedAddress(const QUrl& url) {
    if (url.scheme() == u"https" && !url.host().isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("Adresse abgelehnt, nur https:// ist erlaubt: ") +
           url.toDisplayString(QUrl::RemoveUserInfo);
}

HttpReply HttpProvider::_refused(const QString& text) {
    Log::w(kTag, QStringLiteral("request not sent: ") + text);
    HttpReply reply;
    reply.statusText = text;
    reply.refusedByClient = true;
    return reply;
}

QSslConfiguration HttpProvider::sslConfiguration() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = Constants::caFile();
    if (caFile.isEmpty()) {
        return configuration;
    }
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
    if (extra.isEmpty()) {
        Log::w(kTag, QStringLiteral("no CA certificate read from TRELVO_CA_FILE: ") + caFile);
        return configuration;
    }
    // Naming CA certificates switches off the system store's on-demand loading,
    // so the system certificates are named as well.
    configuration.setCaCertificates(systemCaCertificates() + extra);
    return configuration;
}

QNetworkRequest HttpProvider::_request(const QUrl& url, const RawHeaders& headers) const {
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    request.setSslConfiguration(sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 keeps the reason phrase that answers report as their status text.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

QCoro::Task<HttpReply> HttpProvider::post(QUrl url, RawHeaders headers, QByteArray body) {
    if (const std::optional<QString> refused = refusedAddress(url)) {
        co_return _refused(*refused);
    }
    if (!manager_) {
        co_return _refused(endedText());
    }
    co_return co_await _finish(manager_->post(_request(url, headers), body));
}

QCoro::Task<HttpReply> HttpProvider::get(QUrl url, RawHeaders headers) {
    if (const std::optional<QString> refused = refusedAddress(url)) {
        co_return _refused(*refused);
    }
    if (!manager_) {
        co_return _refused(endedText());
    }
    co_return co_await _finish(manager_->get(_request(url, headers)));
}

QCoro::Task<HttpReply> HttpProvider::_finish(QNetworkReply* started) {
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(started);
    bool timedOut = false;
    // The limit covers connecting, sending and the whole answer.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&timedOut, raw = reply.get()] {
        timedOut = true;
        // Aborting emits "finished", which resumes this coroutine at once; run
        // from the timer's own signal, the coroutine would end and destroy the
        // timer while it is still emitting. So the abort waits for the next turn.
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    timer.start(timeout_);

    // The body is taken as it arrives, so that no more than the limit is ever
    // held; an announced or counted excess aborts the exchange (on the next
    // turn, for the same reason as the time-out).
    // The network thread fills the reply's buffer only this far ahead of what
    // was taken, so that it cannot gather an oversize answer before the abort.
    reply->setReadBufferSize(256 * 1024);
    // Room for the largest body allowed, so that it never moves while it
    // grows (a grown copy beside the old one would double the peak); only
    // the pages written to take memory.
    QByteArray body;
    body.reserve(bodyLimit_);
    qint64 announced = -1;
    bool tooLarge = false;
    const auto stopReading = [&tooLarge, &body, raw = reply.get()] {
        tooLarge = true;
        body = QByteArray();
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    qint64 seen = 0;
    const auto take = [&] {
        if (tooLarge || !reply->isOpen()) {
            return;
        }
        seen = body.size() + reply->bytesAvailable();
        if (seen > bodyLimit_) {
            stopReading();
            return;
        }
        body += reply->readAll();
    };
    const QMetaObject::Connection headersRead =
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            announced = length.isValid() ? length.toLongLong() : -1;
            if (!tooLarge && announced > bodyLimit_) {
                stopReading();
            }
        });
    const QMetaObject::Connection bodyRead =
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), take);
    co_await reply.get();
    timer.stop();
    take();
    QObject::disconnect(headersRead);
    QObject::disconnect(bodyRead);

    HttpReply result;
    result.timedOut = timedOut;
    if (tooLarge) {
        Log::w(kTag, QStringLiteral("answer too large, not read: host %1, limit %2 bytes, "
                                    "%3 bytes seen, announced length %4")
                         .arg(reply->url().host())
                         .arg(bodyLimit_)
                         .arg(seen)
                         .arg(announced));
        result.refusedByClient = true;
        result.statusText = tooLargeText(bodyLimit_);
        co_return result;
    }
    body.squeeze();
    result.body = std::move(body);
    result.contentType = reply->rawHeader("content-type");
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const int code = status.isValid() ? status.toInt() : 0;
    const bool success = code >= 200 && code <= 299;
    // A 2xx status only counts with the whole answer; other statuses are
    // answers of their own even when the transfer then broke off.
    const bool complete =
        !timedOut && status.isValid() &&
        (error == QNetworkReply::NoError || (!success && !isTransportError(error)));
    if (!complete) {
        result.statusText = timedOut ? QStringLiteral("Request timed out after %1 s")
                                           .arg(QString::number(double(timeout_.count()) / 1000.0))
                                     : reply->errorString();
        co_return result;
    }
    result.statusCode = code;
    result.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (result.statusText.isEmpty() && !success) {
        result.statusText = reply->errorString();
    }
    co_return result;
}
