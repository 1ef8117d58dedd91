/*
 * Answers the HTTPS requests of the demo: handleRequest gathers what matters into an Incoming,
 * _route finds the part that answers, and _write sends the result. Voting messages go through
 * _votingMessage, which opens the envelope, lets the voting server handle the message and signs
 * the answer. Outside the admin interface the injector is asked once per request, and the fault
 * travels with the answer in an Outcome, because silence and delay can be carried out only where
 * the socket is at hand. Admin requests change the faults, answer profile and update data that
 * later requests read.
 */
#include "demo_http_server.h"

#include "core/protocol/s_utils.h"
#include "core/protocol/yaml_writer.h"
#include "envelope.h"
#include "http_method.h"
#include "request_log.h"
#include "strict_yaml.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

const QByteArray kYaml = QByteArrayLiteral("text/plain; charset=utf-8");
// A content type without a charset: the client reads UTF-8 then.
const QByteArray kStrictYaml = QByteArrayLiteral("application/yaml");
const QString kVerify = QStringLiteral("/verify");

WebAnswer notFound() {
    return WebAnswer::text(QByteArrayLiteral("Not found\n"), 404);
}

WebAnswer yaml(const Value& map) {
    return {200, kYaml, QByteArray::fromStdString(YamlWriter::writeUtf8(map)), {}};
}

// For the client a rejection is an ordinary answer: _votingMessage signs it like the others and,
// without a fault, sends it with status 200.
Value rejectionNotice(const Rejection& rejection) {
    return Value{{"Message-Type", "rejection-notice"},
                 {"Rejection-Code", rejection.code},
                 {"Rejection-Reason", rejection.reason.toStdString()}};
}

// The final false turns exceptions off, so an empty or malformed body, as with a plain GET, yields
// a discarded Value and does not throw.
Value jsonBody(const QByteArray& body) {
    return Value::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

// Every encrypted field ("...~") loses the last byte of its ciphertext: still
// well formed and signed as usual, but no key decrypts it.
void damageEncryptedFields(Value& answer) {
    // Only the top level is visited; encrypted fields inside nested maps or lists stay intact.
    for (auto& [key, value] : answer.items()) {
        if (key.empty() || key.back() != '~' || !value.is_string()) {
            continue;
        }
        const QString field = toQString(value);
        // What follows the last colon is the Base64 ciphertext, and the part before it is kept as
        // it is. Without a colon the index is -1, so mid(0) takes the whole field and left(0) adds
        // nothing.
        const qsizetype colon = field.lastIndexOf(u':');
        QByteArray cipherText = QByteArray::fromBase64(field.mid(colon + 1).toLatin1());
        cipherText.chop(1);
        value = (field.left(colon + 1) + QString::fromLatin1(cipherText.toBase64())).toStdString();
    }
}

// The size of the hostile answers: nesting levels and list entries.
constexpr int kHostileCount = 100'000;
// Twice the client's limit for server answers.
constexpr qsizetype kOversizeBytes = 32 * 1024 * 1024;
// Doubles as a marker: _write looks for exactly this pair among the headers to choose between the
// chunked coding and a Content-Length.
const QPair<QByteArray, QByteArray> kChunked{QByteArrayLiteral("Transfer-Encoding"),
                                             QByteArrayLiteral("chunked")};

// As many brackets close as open, so the text is well formed and only its depth is unusual.
QString deeplyNested() {
    return QStringLiteral("Deep: ") + QString(kHostileCount, u'[') + QString(kHostileCount, u']');
}

// Each list of the answer grows to kHostileCount short entries.
void lengthenLists(Value& answer) {
    for (auto& [key, value] : answer.items()) {
        if (!value.is_array()) {
            continue;
        }
        // A list of 3 entries gets 99,997 more; one that is already long enough is left alone.
        for (qsizetype i = qsizetype(value.size()); i < kHostileCount; ++i) {
            value.push_back("x");
        }
    }
}

// Texts become maps, other scalars lists, lists texts; maps keep their keys
// with each value turned the same way.
Value withWrongTypes(const Value& value) {
    // For example {"a": "x", "b": 5, "c": [1]} becomes {"a": {"text": "x"}, "b": [5], "c": "hier
    // stand eine Liste"}. A map stays a map at the top, so the turned answer can still be written
    // and signed, though even its Message-Type is no longer a text.
    if (value.is_object()) {
        Value turned = Value::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            turned[it.key()] = withWrongTypes(it.value());
        }
        return turned;
    }
    if (value.is_array()) {
        return "hier stand eine Liste";
    }
    if (value.is_string()) {
        return Value{{"text", value}};
    }
    return Value::array({value});
}

// A readable YAML answer, far beyond the client's limit.
WebAnswer oversize(bool chunked) {
    // The padding is one quoted text of 32 MiB, put together without an envelope and therefore
    // unsigned.
    WebAnswer answer{200,
                     kYaml,
                     QByteArrayLiteral("Message-Type: padding\nPadding: '") +
                         QByteArray(kOversizeBytes, 'a') + QByteArrayLiteral("'\n"),
                     {}};
    if (chunked) {
        answer.headers.append(kChunked);
    }
    return answer;
}

// The body in the chunked transfer coding, 64 KiB a chunk.
QByteArray inChunks(const QByteArray& body) {
    constexpr qsizetype kChunk = 64 * 1024;
    QByteArray coded;
    for (qsizetype at = 0; at < body.size(); at += kChunk) {
        const QByteArray chunk = body.mid(at, kChunk);
        // Each chunk is preceded by its size in hexadecimal. A body of 100,000 bytes goes out as
        // chunks of 10000 (65,536) and 86a0 (34,464) bytes; the zero chunk after the loop ends the
        // body, and is all that an empty body produces.
        coded += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return coded + "0\r\n\r\n";
}

// Handed to the TLS socket in one go, an answer of many megabytes is
// encrypted piece by piece from the front of one huge buffer, which takes
// minutes; so a large one goes out a piece at a time as the socket drains.
constexpr qsizetype kPiece = 256 * 1024;

void writeInPieces(QTcpSocket* socket, const WebAnswer& answer, bool chunked) {
    // This path bypasses the responder, so the head is assembled by hand. Content-Length and the
    // chunked coding exclude each other, hence one or the other.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) +
                      " OK\r\nContent-Type: " + answer.contentType + "\r\n";
    head += chunked ? QByteArrayLiteral("Transfer-Encoding: chunked\r\n")
                    : "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    // Text and offset are shared because the lambda outlives this function as a slot, and each
    // call has to continue where the last one stopped.
    const auto rest = std::make_shared<QByteArray>(head + "\r\n" +
                                                   (chunked ? inChunks(answer.body) : answer.body));
    const auto offset = std::make_shared<qsizetype>(0);
    const auto more = [socket, rest, offset] {
        // Tops the socket up while fewer than 256 KiB are waiting. One more piece of at most 256
        // KiB then keeps the backlog below 512 KiB.
        while (*offset < rest->size() && socket->bytesToWrite() < kPiece) {
            const QByteArray piece = rest->mid(*offset, kPiece);
            socket->write(piece);
            *offset += piece.size();
        }
    };
    // Data leaving the socket calls for the next pieces. With the socket as context the connection
    // ends, and the buffer is released, when the socket is destroyed; once everything is written,
    // further calls do nothing.
    QObject::connect(socket, &QIODevice::bytesWritten, socket, more);
    // The first call has to be made directly, as bytesWritten is not emitted before something was
    // written.
    more();
}

WebAnswer adminError(const QString& text, int status = 400) {
    return WebAnswer::json(Value{{"error", text.toStdString()}}, status);
}

}  // namespace

DemoHttpServer::DemoHttpServer(DemoUpdate update, QObject* parent)
    : QAbstractHttpServer(parent), update_(std::move(update)) {}

DemoHttpServer::~DemoHttpServer() = default;

Result<quint16> DemoHttpServer::start(quint16 port, const CertificateSet& certificates) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The server does not ask its clients for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setLocalCertificate(QSslCertificate(certificates.serverPem, QSsl::Pem));
    // The key is read as an elliptic curve key, so a certificate set with another kind of key
    // would not load here.
    configuration.setPrivateKey(QSslKey(certificates.serverKeyPem, QSsl::Ec, QSsl::Pem));
    tcp_ = new QSslServer(this);
    tcp_->setSslConfiguration(configuration);
    // Listening has to come before bind, which refuses a server that is not listening yet. It also
    // settles the real port when 0 was asked for, so the port is read back at the end.
    if (!tcp_->listen(QHostAddress::LocalHost, port)) {
        return Result<quint16>::failure(
            QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(tcp_->errorString()));
    }
    bind(tcp_);
    return tcp_->serverPort();
}

void DemoHttpServer::addVotingServer(std::unique_ptr<VotingServer> server) {
    servers_.push_back(std::move(server));
}

// True tells the base class that the request is dealt with, even if nothing was written; false
// would make it call missingHandler and send a 404.
bool DemoHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const Incoming incoming{httpMethodName(request.method()),
                            request.url().path(),
                            request.query(),
                            request.body(),
                            request.url().host(),
                            request.value(QByteArrayLiteral("X-Trelvo-Demo-Fault"))};
    const QString target =
        incoming.path + (incoming.query.isEmpty() ? QString() : u'?' + incoming.query.toString());
    RequestLog::request(incoming.method, target, incoming.body);

    const Outcome outcome = _route(incoming);
    const QString faultName = outcome.fault ? Fault::nameOf(outcome.fault->kind) : QString();
    // Nothing is written and the connection is not closed, so the client waits until it gives up.
    if (outcome.fault && outcome.fault->kind == Fault::Kind::silent) {
        RequestLog::note(QStringLiteral("no answer for %1 [fault: silent]").arg(target));
        return true;
    }
    if (outcome.fault && outcome.fault->kind == Fault::Kind::delay) {
        // The request object lives as long as its connection; the guard
        // tells whether the client still waits when the delay is over.
        const QPointer<QTcpSocket> guard(socket);
        const QHttpServerRequest* pending = &request;
        const int delay = outcome.fault->delayMs;
        RequestLog::note(
            QStringLiteral("answer for %1 delayed by %2 ms [fault: delay]").arg(target).arg(delay));
        // The request was already processed and only the sending waits. The answer is copied into
        // the lambda because outcome ends with this call, and with this object as context the
        // timer does not fire after the server is gone.
        QTimer::singleShot(delay, this, [this, guard, pending, target, answer = outcome.answer] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
                RequestLog::note(
                    QStringLiteral("delayed answer for %1 dropped: the client left").arg(target));
                return;
            }
            RequestLog::answer(target, answer.status, answer.body, QStringLiteral("delayed"));
            _write(*pending, guard.data(), answer);
        });
        return true;
    }
    RequestLog::answer(target, outcome.answer.status, outcome.answer.body,
                       faultName.isEmpty() ? QString() : QStringLiteral("fault: ") + faultName);
    _write(request, socket, outcome.answer);
    return true;
}

void DemoHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    _write(request, socket, notFound());
}

DemoHttpServer::Outcome DemoHttpServer::_route(const Incoming& request) {
    const QString& path = request.path;
    // Tried first and without asking the injector, so a fault rule that matches every path cannot
    // block the request that deletes it.
    if (path.startsWith(u"/admin/")) {
        return {_admin(request), std::nullopt};
    }
    for (const auto& server : servers_) {
        const QString base = u'/' + server->path();
        // Another method on this path is no voting message; it runs through the loop and ends at
        // the 404 below.
        if (path == base && request.method == "POST") {
            return _votingMessage(*server, request);
        }
        const QString verifyBase = base + kVerify;
        // The slash in the prefix test keeps "/demo/verifyx" out, while "/demo/verify" and
        // "/demo/verify/login" match. The service receives the rest of the path, here "" or
        // "/login".
        if (server->verification() != nullptr &&
            (path == verifyBase || path.startsWith(verifyBase + u'/'))) {
            const std::optional<Fault> fault = faults_.take(path, {}, request.faultHeader);
            // Runs whatever the fault is, so the request takes effect even if the client then gets
            // a status 500 in place of this answer.
            WebAnswer answer = server->verification()->handle(
                request.method, path.mid(verifyBase.size()), request.query, request.body, answers_);
            return {fault ? _faulty(*fault, std::move(answer)) : std::move(answer), fault};
        }
    }
    // Asked before the path is checked, so a fault can also hit a request that would end as a 404.
    const std::optional<Fault> fault = faults_.take(path, {}, request.faultHeader);
    WebAnswer answer = notFound();
    if (path == kServerListPath && request.method == "POST") {
        answer = _serverList();
    } else if (path == u"/revision/index.yaml.php" && request.method == "GET") {
        answer = _updateIndex();
    }
    return {fault ? _faulty(*fault, std::move(answer)) : std::move(answer), fault};
}

DemoHttpServer::Outcome DemoHttpServer::_votingMessage(VotingServer& server,
                                                       const Incoming& request) {
    const OrRejection<IncomingMessage> read =
        Envelope::read(QString::fromUtf8(request.body), request.host);
    // Null if the envelope was refused. The injector is then asked with an empty message type, and
    // a rejection notice becomes the answer further down.
    const auto* message = std::get_if<IncomingMessage>(&read);
    const std::optional<Fault> fault = faults_.take(
        request.path, message != nullptr ? message->type : QString(), request.faultHeader);
    // These faults let the request be processed and change only its answer.
    const bool processed =
        fault && fault->kind != Fault::Kind::http500 && fault->kind != Fault::Kind::notYaml &&
        fault->kind != Fault::Kind::failureNotice && fault->kind != Fault::Kind::silent;
    if (fault && !processed) {
        // The server "failed": the request is not processed at all.
        if (fault->kind == Fault::Kind::failureNotice) {
            const Value notice{{"Message-Type", "failure-notice"},
                               {"Failure-Description",
                                "Der Demo-Server hat absichtlich versagt (fault injection)"}};
            // Signed with the server's own key, so the client meets a regular failure notice and
            // not a signature error.
            Result<QString> text = Envelope::write(notice, server.signingKey());
            return {{200, kYaml, text.ok() ? text->toUtf8() : QByteArray(), {}}, fault};
        }
        // Left here are http500, notYaml and silent. For silent the empty answer comes back
        // unchanged, and handleRequest does not send it.
        return {_faulty(*fault, {}), fault};
    }
    Value answer;
    if (message == nullptr) {
        answer = rejectionNotice(std::get<Rejection>(read));
    } else {
        OrRejection<Value> handled = server.handle(*message, answers_);
        answer = std::holds_alternative<Value>(handled)
                     ? std::move(std::get<Value>(handled))
                     : rejectionNotice(std::get<Rejection>(handled));
    }
    const auto is = [&fault](Fault::Kind kind) { return fault && fault->kind == kind; };
    // The message has been handled and its effects stay; only the answer is replaced by the
    // unsigned padding.
    if (is(Fault::Kind::oversize) || is(Fault::Kind::oversizeChunked)) {
        return {_faulty(*fault, {}), fault};
    }
    // These faults change the content before it is signed, so the signature covers the altered
    // answer and the client's check of it does not hide the fault.
    if (is(Fault::Kind::undecryptable)) {
        damageEncryptedFields(answer);
    } else if (is(Fault::Kind::longList)) {
        lengthenLists(answer);
    } else if (is(Fault::Kind::wrongTypes)) {
        answer = withWrongTypes(answer);
    }
    const KeyPairEd& key = server.signingKey();
    // The strict writer is used only without a fault. Even a mere delay takes the other writer
    // below, although the content was still worded by the voting server for the current profile.
    if (!fault && answers_ == AnswerProfile::strict) {
        Result<QString> text = Envelope::writeStrict(answer, key);
        if (!text) {
            return {WebAnswer::text(text.error().toUtf8(), 500), fault};
        }
        return {{200, kStrictYaml, text->toUtf8(), {}}, fault};
    }
    // The content stays the same here and the fault lies in the writing: a signature that does not
    // fit, a foreign one, or nested text passed in raw beside the answer.
    Result<QString> text =
        is(Fault::Kind::badSignature)       ? Envelope::writeWithBadSignature(answer, key)
        : is(Fault::Kind::foreignSignature) ? Envelope::writeWithForeignSignature(answer, key)
        : is(Fault::Kind::deepNesting)      ? Envelope::write(answer, key, deeplyNested())
                                            : Envelope::write(answer, key);
    if (!text) {
        return {WebAnswer::text(text.error().toUtf8(), 500), fault};
    }
    // Works on the finished text, whose first line is the signature. The + 1 takes the line break
    // along, so the copy forms a line of its own.
    if (is(Fault::Kind::doubleSignature)) {
        // The signature line once more, right below the first.
        const QString signatureLine = text->left(text->indexOf(u'\n') + 1);
        text->prepend(signatureLine);
    }
    return {{200, kYaml, text->toUtf8(), {}}, fault};
}

WebAnswer DemoHttpServer::_serverList() const {
    // Every entry is asked for anew on each request, so a changed answer profile shows at once.
    Value list = Value::array();
    for (const auto& server : servers_) {
        list.push_back(server->serverListEntry(answers_));
    }
    if (answers_ == AnswerProfile::strict) {
        // No message type: the list service is no voting server.
        return {200,
                kStrictYaml,
                StrictYaml::write(Value{{"Server-List", std::move(list)}}, true).toUtf8(),
                {}};
    }
    return yaml(Value{{"Message-Type", "server-list"}, {"Server-List", std::move(list)}});
}

WebAnswer DemoHttpServer::_updateIndex() const {
    // Built from update_, which the admin request "update" can change while the server runs, and
    // the same in both answer profiles.
    return yaml(Value{{"App-Revision", update_.revision.toStdString()},
                      {"App-Filename", update_.filename.toStdString()},
                      {"App-Dir", update_.dir.toStdString()}});
}

// Expects the answer the request would have got without the fault. The first four kinds discard
// it, deepNesting alters it, and the others return it as it came.
WebAnswer DemoHttpServer::_faulty(const Fault& fault, WebAnswer regular) {
    switch (fault.kind) {
        case Fault::Kind::http500:
            return WebAnswer::text(QByteArrayLiteral("Internal Server Error (fault injection)\n"),
                                   500);
        case Fault::Kind::notYaml:
            return WebAnswer::text(QByteArrayLiteral("Dies ist keine YAML-Antwort"));
        case Fault::Kind::oversize:
        case Fault::Kind::oversizeChunked:
            return oversize(fault.kind == Fault::Kind::oversizeChunked);
        case Fault::Kind::deepNesting:
            // The nesting has to match the format to reach the parser's depth handling: a JSON
            // body is replaced by a whole new object, while other text keeps its content and gains
            // one more key at the end.
            if (regular.contentType.startsWith("application/json")) {
                regular.body = QByteArrayLiteral("{\"deep\": ") + QByteArray(kHostileCount, '[') +
                               QByteArray(kHostileCount, ']') + '}';
            } else {
                regular.body += '\n' + deeplyNested().toUtf8() + '\n';
            }
            return regular;
        // Silence and delay are carried out by handleRequest. Kinds that concern signed messages,
        // such as badSignature, have no effect on the other services.
        default:
            return regular;
    }
}

// The server stays owned by servers_; null means that no server has this path.
VotingServer* DemoHttpServer::_server(const QString& path) const {
    for (const auto& server : servers_) {
        if (server->path() == path) {
            return server.get();
        }
    }
    return nullptr;
}

WebAnswer DemoHttpServer::_admin(const Incoming& request) {
    // For "/admin/faults" this leaves "faults".
    const QString what = request.path.mid(7);  // after "/admin/"
    const Value body = jsonBody(request.body);
    // The query goes before the body, so a GET can name its server without sending one.
    const QString serverPath = request.query.hasQueryItem(QStringLiteral("server"))
                                   ? request.query.queryItemValue(QStringLiteral("server"))
                                   : SUtils::mapValueTextForm(body, "server");
    // Null is no error yet: the dumps, faults, answers and update data do not need a server. The
    // check comes after them.
    VotingServer* server = _server(serverPath);

    if (what == u"ballots" || what == u"participants") {
        const auto dump = [&what](const VotingServer& each) {
            return what == u"ballots" ? each.ballotsJson() : each.participantsJson();
        };
        if (server != nullptr) {
            return WebAnswer::json(dump(*server));
        }
        // Without a matching server the dump covers all of them, keyed by path.
        Value all = Value::object();
        for (const auto& each : servers_) {
            all[each->path().toStdString()] = dump(*each);
        }
        return WebAnswer::json(all);
    }
    if (what == u"faults") {
        if (request.method == "DELETE") {
            faults_.clear();
        } else if (request.method == "POST") {
            // A rule that cannot be read is refused before add, so the rules already set remain as
            // they were.
            Result<FaultInjector::Rule> rule = FaultInjector::ruleFromJson(body);
            if (!rule) {
                return adminError(rule.error());
            }
            faults_.add(std::move(*rule));
        }
        // Every method that gets here is answered with the rules now in force, so a GET simply
        // lists them.
        return WebAnswer::json(faults_.toJson());
    }
    if (what == u"answers") {
        if (request.method == "POST") {
            const std::optional<AnswerProfile> profile =
                answerProfileFromName(SUtils::mapValueTextForm(body, "profile"));
            if (!profile) {
                return adminError(QStringLiteral("profile must be \"full\" or \"strict\""));
            }
            answers_ = *profile;
        }
        return WebAnswer::json(Value{{"profile", answerProfileName(answers_).toStdString()}});
    }
    if (what == u"update" && request.method == "POST") {
        // The current value serves as the default, so a body needs to name only the fields it
        // changes.
        update_.revision = SUtils::mapValueTextForm(body, "revision", update_.revision);
        update_.filename = SUtils::mapValueTextForm(body, "filename", update_.filename);
        update_.dir = SUtils::mapValueTextForm(body, "dir", update_.dir);
        return WebAnswer::json(Value{{"revision", update_.revision.toStdString()}});
    }
    // The requests from here on act on one server, so this has to stand before the first use of
    // the pointer. A misspelt request without a known server is therefore answered with this error
    // and not with the last one.
    if (server == nullptr) {
        return adminError(QStringLiteral("unknown server \"%1\"").arg(serverPath), 404);
    }
    const QString eventId = SUtils::mapValueTextForm(body, "event");
    if (what == u"voting-status" && request.method == "POST") {
        if (!server->setVotingStatus(eventId, SUtils::mapValueTextForm(body, "voting"),
                                     SUtils::mapValueTextForm(body, "status"))) {
            return adminError(QStringLiteral("unknown event, voting or status"), 404);
        }
        return WebAnswer::json(Value{{"ok", true}});
    }
    if (what == u"voting-options" && request.method == "POST") {
        if (!server->setListedOptions(eventId, SUtils::mapValueTextForm(body, "voting"),
                                      SUtils::mapValueBool(body, "listed"))) {
            return adminError(QStringLiteral("unknown event or voting"), 404);
        }
        return WebAnswer::json(Value{{"ok", true}});
    }
    if (what == u"lot-codes" && request.method == "POST") {
        // A missing or unreadable count becomes 1, and qBound then limits the rest: -5 gives 1 and
        // 5000 gives 100.
        const int count = int(SUtils::mapValueInt(body, "count", 1).toOptional().value_or(1));
        const QStringList codes = server->issueCodes(eventId, qBound(1, count, 100));
        // At least one code was asked for, so an empty list is taken to mean that the event does
        // not exist.
        if (codes.isEmpty()) {
            return adminError(QStringLiteral("unknown event"), 404);
        }
        Value list = Value::array();
        for (const QString& code : codes) {
            list.push_back(code.toStdString());
        }
        return WebAnswer::json(Value{{"codes", std::move(list)}});
    }
    return adminError(QStringLiteral("unknown admin request"), 404);
}

void DemoHttpServer::_write(const QHttpServerRequest& request, QTcpSocket* socket,
                            const WebAnswer& answer) {
    // The limit is 1 MiB. Larger bodies go out in pieces as the socket drains, smaller ones
    // through the responder in one go.
    if (answer.body.size() > 4 * kPiece) {
        writeInPieces(socket, answer, answer.headers.contains(kChunked));
        return;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
    responder.writeHeader(QByteArrayLiteral("Content-Type"), answer.contentType);
    // An answer that names the chunked coding goes without a length.
    const bool chunked = answer.headers.contains(kChunked);
    if (!chunked) {
        responder.writeHeader(QByteArrayLiteral("Content-Length"),
                              QByteArray::number(answer.body.size()));
    }
    for (const auto& [name, value] : answer.headers) {
        responder.writeHeader(name, value);
    }
    // The responder sends the body as given, so the chunks promised by the Transfer-Encoding
    // header must be formed here.
    responder.writeBody(chunked ? inChunks(answer.body) : answer.body);
}
