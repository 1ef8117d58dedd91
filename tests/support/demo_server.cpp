/*
 * Starts the demo server as a child process in a temporary folder and talks to it over HTTPS. The
 * constructor waits for the first line of the server's log, a JSON object with the port and file
 * paths that the later calls build on; if that fails, error_ says why and isRunning() stays false.
 * The test controls go through _admin(), which sends JSON to the server's admin paths, while
 * peer() and the login helpers use request() directly. The destructor ends the process before the
 * folder is removed.
 */
#include "support/demo_server.h"

#include "core/protocol/yaml_converter.h"
#include "support/test_paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>

namespace {

// A file that can't be opened reads as empty, so the start-up loop treats a log that isn't there
// yet like one without output.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string text(const QString& value) {
    return value.toStdString();
}

}  // namespace

DemoServer::DemoServer() : DemoServer(Options{}) {}

// Every early return leaves a text in error_ and port_ at 0. A constructor can't return a result,
// so tests have to check isRunning() before they use the server.
DemoServer::DemoServer(Options options) {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    const QDir dir(dir_.path());
    const QString state = dir.filePath(QStringLiteral("state"));
    QDir().mkpath(state);
    if (!options.certificatesFrom.isEmpty()) {
        // The copies are made before the process starts, into a state folder that is still empty.
        // QFile::copy never overwrites, so a name that already existed there would keep its old
        // content.
        for (const char* name : {"ca.pem", "server.pem", "server-key.pem"}) {
            QFile::copy(QDir(options.certificatesFrom).filePath(QLatin1String(name)),
                        QDir(state).filePath(QLatin1String(name)));
        }
    }
    logFile_ = dir.filePath(QStringLiteral("server.log"));
    const QString errorFile = dir.filePath(QStringLiteral("server.err"));
    // Output goes to files instead of pipes: the log can be read again from its beginning at any
    // time, and the server can't block on a full pipe that nobody empties.
    process_.setStandardOutputFile(logFile_);
    process_.setStandardErrorFile(errorFile);
    // Port 0 lets the system choose a free port, so several servers can run side by side; the real
    // number comes back in the first output line. With --exit-with-stdin the open write channel of
    // process_ keeps the server alive, which is what the destructor relies on.
    process_.start(
        TestPaths::demoServerProgram(),
        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"), state,
                    QStringLiteral("--exit-with-stdin")} +
            (options.answers.isEmpty()
                 ? QStringList()
                 : QStringList{QStringLiteral("--answers"), options.answers}) +
            options.arguments);
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start ") + TestPaths::demoServerProgram();
        return;
    }
    // The first line comes once the server listens.
    const QDeadlineTimer deadline(30000);
    QByteArray output;
    // Reads the log again until it holds a complete line, so half a JSON object is never parsed.
    // waitForFinished(20) serves two purposes: it is the pause between two reads, and it returns
    // true when the server has exited early, which ends the wait at once instead of after 30
    // seconds.
    while (!output.contains('\n')) {
        if (process_.waitForFinished(20) || deadline.hasExpired()) {
            error_ = QStringLiteral("the demo server did not start: ") +
                     QString::fromUtf8(readAll(errorFile));
            return;
        }
        output = readAll(logFile_);
    }
    const QByteArray first = output.left(output.indexOf('\n'));
    const Value ready =
        Value::parse(first.constData(), first.constData() + first.size(), nullptr, false);
    // Parsing runs without exceptions, so a malformed line gives a value that is not an object and
    // ends here, with the line itself in the error text.
    if (!ready.is_object() || !ready.contains("port")) {
        error_ = QStringLiteral("unexpected first line: ") + QString::fromUtf8(first);
        return;
    }
    port_ = ready["port"].get<quint16>();
    stateDir_ = toQString(ready["state_dir"]);
    caFile_ = toQString(ready["ca_file"]);
    serverListFile_ = toQString(ready["server_list_file"]);
}

// Closing standard input asks the server to stop by itself; it is killed only if it is still there
// after 5 seconds. This body runs before the members are destroyed, so the wait comes before dir_
// deletes the folder the server writes to.
DemoServer::~DemoServer() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

// All three conditions matter: a server that started well but ended later has an empty error_ and
// a port, yet no longer counts as running.
bool DemoServer::isRunning() const {
    return error_.isEmpty() && port_ != 0 && process_.state() == QProcess::Running;
}

QString DemoServer::baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(port_);
}

QString DemoServer::serverUrl(const QString& path) const {
    return baseUrl() + u'/' + path;
}

QString DemoServer::serverListUrl() const {
    return baseUrl() + QStringLiteral("/server-list");
}

// Asks for the server details with a plain, unsigned request and takes the keys from the
// Public-Key entry, a base64 text that holds both keys joined together. The ApiServer gets only
// the Ed key; the pair and the original text are returned beside it. Any status but 200, or a key
// text that can't be split, gives nullopt.
std::optional<DemoServer::Peer> DemoServer::peer(const QString& path) const {
    const Reply reply =
        request("POST", serverUrl(path),
                "Message-Type: server-details-request\nInclude-Events: true\n", "test/plain");
    const Value answer = YamlConverter::toMap(QString::fromUtf8(reply.body));
    const QString keyText =
        answer.contains("Public-Key") ? toQString(answer["Public-Key"]).trimmed() : QString();
    Result<PublicKeyPair> keys =
        MyEcCrypt::createPublicKeysFromConcat(QByteArray::fromBase64(keyText.toLatin1()));
    if (reply.status != 200 || !keys) {
        return std::nullopt;
    }
    auto server = std::make_shared<ApiServer>(serverUrl(path));
    server->publicKeyEd = keys->ed;
    return Peer{std::move(server), *keys, keyText};
}

// The server answers with a JSON list when it accepted the fault. Any other shape, including no
// answer at all, counts as failure.
bool DemoServer::injectFault(const Fault& fault) const {
    const Value answer = _admin("POST", QStringLiteral("faults"),
                                Value{{"kind", text(fault.kind)},
                                      {"path", text(fault.path)},
                                      {"message_type", text(fault.messageType)},
                                      {"count", fault.count},
                                      {"delay_ms", fault.delayMs}});
    return answer.is_array();
}

bool DemoServer::publishUpdate(const QString& revision, const QString& filename,
                               const QString& dir) const {
    // Arguments that weren't given are left out of the body instead of being sent as empty
    // strings, so a call with just a revision sends an object with that single key.
    Value body{{"revision", text(revision)}};
    if (!filename.isEmpty()) {
        body["filename"] = text(filename);
    }
    if (!dir.isEmpty()) {
        body["dir"] = text(dir);
    }
    return _admin("POST", QStringLiteral("update"), body).is_object();
}

bool DemoServer::setAnswers(const QString& profile) const {
    const Value answer =
        _admin("POST", QStringLiteral("answers"), Value{{"profile", text(profile)}});
    // Succeeds only when the server names the requested profile in its answer.
    return answer.is_object() && answer.value("profile", "") == text(profile);
}

bool DemoServer::clearFaults() const {
    return _admin("DELETE", QStringLiteral("faults")).is_array();
}

// The answer is passed on unchecked. After a failed exchange it is a discarded value and not an
// empty list, so is_array() tells "no ballots" from "no answer".
Value DemoServer::ballots(const QString& path) const {
    return _admin("GET", QStringLiteral("ballots?server=") + path);
}

Value DemoServer::participants(const QString& path) const {
    return _admin("GET", QStringLiteral("participants?server=") + path);
}

bool DemoServer::setVotingStatus(const QString& path, const QString& eventId,
                                 const QString& votingId, const QString& status) const {
    const Value answer = _admin("POST", QStringLiteral("voting-status"),
                                Value{{"server", text(path)},
                                      {"event", text(eventId)},
                                      {"voting", text(votingId)},
                                      {"status", text(status)}});
    // The is_object() test has to come first, because value() throws on anything that is not an
    // object. An answer without "ok" counts as a refusal.
    return answer.is_object() && answer.value("ok", false);
}

bool DemoServer::setListedOptions(const QString& path, const QString& eventId,
                                  const QString& votingId, bool listed) const {
    const Value answer = _admin("POST", QStringLiteral("voting-options"),
                                Value{{"server", text(path)},
                                      {"event", text(eventId)},
                                      {"voting", text(votingId)},
                                      {"listed", listed}});
    return answer.is_object() && answer.value("ok", false);
}

// Returns an empty list when the request fails, so callers check what they got:
// DemoProfile::newCode() takes value(0), which is then an empty string.
QStringList DemoServer::newLotCodes(const QString& path, const QString& eventId, int count) const {
    const Value answer =
        _admin("POST", QStringLiteral("lot-codes"),
               Value{{"server", text(path)}, {"event", text(eventId)}, {"count", count}});
    QStringList codes;
    if (answer.is_object() && answer.contains("codes")) {
        for (const Value& code : answer["codes"]) {
            codes.append(toQString(code));
        }
    }
    return codes;
}

QString DemoServer::codeListing() const {
    return QString::fromUtf8(readAll(QDir(stateDir_).filePath(QStringLiteral("demo-codes.txt"))));
}

QString DemoServer::log() const {
    return QString::fromUtf8(readAll(logFile_));
}

// Makes the asynchronous network call synchronous by running a local event loop until the reply
// finishes or 20 seconds pass. Other events of the test's thread are handled meanwhile, so timers
// and signals can fire during the call.
DemoServer::Reply DemoServer::request(const QByteArray& method, const QString& url,
                                      const QByteArray& body, const QByteArray& contentType) const {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Replaces the default CA list for this request, so only certificates that lead to the demo CA
    // are accepted.
    ssl.setCaCertificates(QSslCertificate::fromPath(caFile_, QSsl::Pem));
    request.setSslConfiguration(ssl);
    // Redirects are reported and not followed, because logInOnLoginPage() recognises a successful
    // login by the 303 itself and Reply hands out the Location header.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timer still pending when this function returns
    // is dropped along with it.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        loop.exec();
    }
    Reply result;
    if (reply->isFinished()) {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        result.location = reply->rawHeader("Location");
    }
    // Ends an exchange that ran into the time limit; for a finished reply it has no effect. In the
    // first case the result keeps its status 0.
    reply->abort();
    reply->deleteLater();
    return result;
}

// A null body is sent as no bytes at all, as the GET and DELETE calls need. The HTTP status is not
// passed on: callers judge by the shape of the JSON, and an empty or malformed reply becomes a
// discarded value that is neither object nor list.
Value DemoServer::_admin(const QByteArray& method, const QString& what, const Value& body) const {
    const Reply reply =
        request(method, baseUrl() + QStringLiteral("/admin/") + what,
                body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
    return Value::parse(reply.body.constData(), reply.body.constData() + reply.body.size(), nullptr,
                        false);
}

// The key manager's answer supplies both addresses used next: "redirect" for the login page and
// "url_status" for the result. The login has to come first, since the status document describes
// its outcome. A failed login returns two empty strings.
DemoServer::VerifiedLogin DemoServer::logInAtVerificationService(const QString& keyManagerUrl,
                                                                 const QString& user) const {
    const auto json = [](const Reply& reply) {
        return Value::parse(reply.body.constData(), reply.body.constData() + reply.body.size(),
                            nullptr, false);
    };
    const Value start = json(request("GET", keyManagerUrl));
    if (!logInOnLoginPage(toQString(start.value("redirect", Value())), user)) {
        return {};
    }
    Value status = json(request("GET", toQString(start.value("url_status", Value()))));
    // The registration address answers with a status document too, so it simply replaces the first
    // one and the fields below are read the same way in both cases.
    if (status.value("participant_status", Value()) == "unregistered") {
        status = json(request("GET", toQString(status.value("url_register", Value()))));
    }
    return {toQString(status.value("participant_id", Value())),
            toQString(status.value("credential", Value()))};
}

// Moves the session from the address into the form: for a page ending in /login?session=abc it
// posts session=abc and the user to /login. Only a 303 counts as success; a page shown again with
// 200, or no answer (0), gives false.
bool DemoServer::logInOnLoginPage(const QString& loginUrl, const QString& user) const {
    const QUrl login(loginUrl);
    const QString session = QUrlQuery(login).queryItemValue(QStringLiteral("session"));
    const Reply loggedIn =
        request("POST", login.adjusted(QUrl::RemoveQuery).toString(),
                QStringLiteral("session=%1&username=%2&password=demo").arg(session, user).toUtf8(),
                "application/x-www-form-urlencoded");
    return loggedIn.status == 303;
}
