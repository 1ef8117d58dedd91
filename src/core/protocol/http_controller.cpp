/*
 * Turns protocol maps into YAML text, posts them and returns the outcome, local failures included,
 * as a ServerResponse. serverRequestSigned takes the full path: createServerRequest adds sender,
 * public keys and signature, _send does the exchange and _verifyServerResponse checks the answer's
 * signature. serverRequest and sendToServer go straight to _send and check no signature. Standard
 * exceptions are caught inside the coroutines and become error texts. Signing and checking work on
 * the exact text, so the order of filling the map, writing, trimming and signing matters.
 */
#include "core/protocol/http_controller.h"

#include "core/crypt/s_util.h"
#include "core/net/http_provider.h"
#include "core/protocol/yaml_converter.h"
#include "core/protocol/yaml_writer.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QUrl>

#include <exception>
#include <utility>

namespace {

const QString kTag = QStringLiteral("HttpController");
const QString kServerDetailsRequest = QStringLiteral("server-details-request");

QString dashes() {
    return QString(69, QLatin1Char('-'));
}

// An answer for a request that failed before anything was sent.
ServerResponse notSent(const QString& error) {
    Log::e(kTag, error);
    ServerResponse response;
    response.setErrorMessage(error);
    return response;
}

// Decides whether a request is signed: without a sender id createServerRequest returns plain
// unsigned text.
bool hasUserId(const std::shared_ptr<const RequestSigner>& account) {
    return account != nullptr && account->senderId().has_value();
}

QString messageType(const Value& map) {
    if (!map.is_object()) {
        // The empty text differs from the server details type, so a value that is not a map does
        // not count as such a request.
        return {};
    }
    const auto type = map.find("Message-Type");
    return type == map.end() ? QString() : toQString(*type);
}

void logRequest(const QString& url, const QString& body) {
    Log::spacer();
    Log::d(kTag, dashes());
    Log::d(kTag, QStringLiteral("_sendToServer: url: ") + redactedUrl(url));
    Log::d(kTag, QStringLiteral("_sendToServer: body: \n") + body);
    Log::spacer();
}

void logAnswer(const ServerResponse& response) {
    const QString code =
        response.statusCode ? QString::number(*response.statusCode) : QStringLiteral("null");
    Log::d(kTag, QStringLiteral("_sendToServer -> statusCode: ") + code);
    Log::d(kTag, QStringLiteral("_sendToServer -> statusText: ") +
                     response.statusText.value_or(QStringLiteral("null")));
    // An answer that could not be read is described, not shown: it may be anything.
    QString body = QStringLiteral("null");
    if (response.body) {
        body = response.bodyMap ? *response.body : redactedText(*response.body);
    }
    Log::d(kTag, QStringLiteral("_sendToServer -> response: \n") + body);
    Log::d(kTag, dashes());
    Log::spacer();
}

// Only a complete 2xx exchange is parsed and judged; any other outcome keeps
// its cause (status text and answer) as the error message.
void fillFromReply(ServerResponse& response, const HttpReply& reply, const QString& loc) {
    response.statusCode = reply.statusCode;
    response.statusText = reply.statusText;
    if (reply.refusedByClient) {
        // No status: isOk gives the refusal's text as the error.
        (void)response.isOk(loc);
        return;
    }
    const bool success = reply.statusCode && *reply.statusCode >= 200 && *reply.statusCode <= 299;
    if (success) {
        response.body = reply.decodedBody();
        response.fillBodyMap(response.body);
        (void)response.isOk(loc);
        return;
    }
    if (!reply.body.isEmpty()) {
        response.body = reply.decodedBody();
    }
    response.bodyMap = Value::object();
    // Status text Not Found with the answer no such event gives Not Found : no such event; without
    // an answer it stays Not Found, and an empty status text shows as null.
    QString error = reply.statusText.isEmpty() ? QStringLiteral("null") : reply.statusText;
    if (response.body) {
        error += QStringLiteral(" : ") + *response.body;
    }
    response.setErrorMessage(error);
}

}  // namespace

const QString HttpController::kSignatureInvalid =
    QStringLiteral("Die Signatur des Servers ist ungültig");

QCoro::Task<ServerResponse> HttpController::serverRequestSigned(
    std::shared_ptr<const RequestSigner> account, Value map,
    std::shared_ptr<const ServerAddress> server, QString loc) {
    // Copied before the first suspension, so the later send does not depend on the controller's
    // member.
    const auto timeout = timeout_;
    try {
        if (!server) {
            co_return notSent(QStringLiteral("serverRequestSigned: no server"));
        }
        // The server details answer brings the key that everything else is checked with.
        const bool keyFromAnswerAllowed = messageType(map) == kServerDetailsRequest;
        // Set here so that the receiver is part of the signed text. The message type had to be
        // read earlier, because the map is moved away in the next step.
        map["To"] = toValue(server->host());
        Result<QString> text = co_await createServerRequest(server, account, std::move(map));
        if (!text) {
            co_return notSent(text.error());
        }
        ServerResponse response = co_await _send(server->requestUrl(), *text, loc, timeout);
        // An answer that already failed keeps its own error; the signature is checked for the
        // accepted ones.
        if (response.isOk(QStringLiteral("serverRequestSigned")) &&
            !_verifyServerResponse(*server, response, keyFromAnswerAllowed)) {
            // The flag lets callers tell a bad signature from other errors without comparing
            // texts.
            response.signatureFailed = true;
            response.setErrorMessage(kSignatureInvalid);
        }
        co_return response;
    } catch (const std::exception& error) {
        co_return notSent(QStringLiteral("serverRequestSigned: ") +
                          QString::fromUtf8(error.what()));
    }
}

QCoro::Task<ServerResponse> HttpController::serverRequest(
    Value map, std::shared_ptr<const RequestSigner> account,
    std::shared_ptr<const ServerAddress> server) {
    const auto timeout = timeout_;
    try {
        if (!server) {
            co_return notSent(QStringLiteral("serverRequest: no server"));
        }
        if (hasUserId(account)) {
            _addSenderToMessage(map, *account, *server);
        }
        co_return co_await _send(server->requestUrl(), _mapToYaml(map), QString(), timeout);
    } catch (const std::exception& error) {
        co_return notSent(QStringLiteral("serverRequest: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<Result<QString>> HttpController::createServerRequest(
    std::shared_ptr<const ServerAddress> server, std::shared_ptr<const RequestSigner> account,
    Value map) {
    try {
        const bool signing = hasUserId(account);
        // Null in two cases: no signing wanted, or an account without a key pair. The check below
        // refuses the second, so a request that names a sender does not leave here unsigned.
        const KeyPairEd* keyPairEd = signing ? account->signingKeyPair() : nullptr;
        if (signing) {
            if (keyPairEd == nullptr) {
                co_return Result<QString>::failure(
                    QStringLiteral("createServerRequest: the account has no Ed25519 key pair"));
            }
            // The server is needed for the From field alone, so an unsigned request can be written
            // without one.
            if (!server) {
                co_return Result<QString>::failure(
                    QStringLiteral("createServerRequest: no server"));
            }
            _addSenderToMessage(map, *account, *server);
            // Added before the text is written, so the signature covers the sender and the keys
            // too.
            map["Public-Key"] = toValue(account->publicKeysConcat());
        }
        // Trimmed before signing, because the signed text and the text sent after the signature
        // line have to be identical.
        const QString text = _mapToYaml(map).trimmed();
        if (!signing) {
            co_return text;
        }
        co_return _addSignatureToMessage(text, *keyPairEd);
    } catch (const std::exception& error) {
        co_return Result<QString>::failure(QStringLiteral("createServerRequest: ") +
                                           QString::fromUtf8(error.what()));
    }
}

QCoro::Task<ServerResponse> HttpController::sendToServer(QString url, QString body, QString loc) {
    co_return co_await _send(std::move(url), std::move(body), std::move(loc), timeout_);
}

QCoro::Task<ServerResponse> HttpController::_send(QString url, QString body, QString loc,
                                                  std::chrono::milliseconds timeout) {
    try {
        logRequest(url, body);
        ServerResponse response;
        response.id = SUtil::createUuid();
        response.busy = true;
        response.requestBody = body;

        // The length header counts UTF-8 bytes, not characters: ü is one character but two bytes.
        // The same bytes are posted, so header and body agree.
        const QByteArray bytes = body.toUtf8();
        const HttpProvider::RawHeaders headers{
            {QByteArrayLiteral("X-Trelvo-Version"), QByteArrayLiteral("1.0")},
            {QByteArrayLiteral("X-Trelvo-Kx-Method"), QByteArrayLiteral("1")},
            {QByteArrayLiteral("content-type"), QByteArrayLiteral("test/plain")},
            {QByteArrayLiteral("content-length"), QByteArray::number(bytes.size())},
        };
        HttpProvider provider(timeout, HttpProvider::kServerAnswerLimit);
        const HttpReply reply = co_await provider.post(QUrl(url), headers, bytes);
        response.busy = false;
        fillFromReply(response, reply, loc);
        logAnswer(response);
        co_return response;
    } catch (const std::exception& error) {
        // Starts over with a new response, so the id and request body of the one being filled are
        // not in it.
        co_return notSent(QStringLiteral("_sendToServer: ") + QString::fromUtf8(error.what()));
    }
}

QString HttpController::_mapToYaml(const Value& map) {
    return YamlWriter::write(map);
}

void HttpController::_addSenderToMessage(Value& map, const RequestSigner& account,
                                         const ServerAddress& server) {
    const std::optional<QString> sender = account.senderId();
    if (!sender) {
        return;
    }
    // Replaces a From the caller may have set. Sender u1 at host h becomes u1@h.
    map["From"] = toValue(*sender + QLatin1Char('@') + server.host());
}

Result<QString> HttpController::_addSignatureToMessage(const QString& signedText,
                                                       const KeyPairEd& keyPairEd) {
    const Result<QString> signature = MyEcCrypt::createSignatureString(signedText, keyPairEd);
    if (!signature) {
        return Result<QString>::failure(signature.error());
    }
    // The signature becomes the first line and the signed text follows unchanged after the
    // newline, the layout _verifyResponseSignature expects of answers as well.
    return QStringLiteral("Signature: '") + *signature + QStringLiteral("'\n") + signedText;
}

bool HttpController::_verifyServerResponse(const ServerAddress& server,
                                           const ServerResponse& response,
                                           bool keyFromAnswerAllowed) {
    // Stricter than fillFromReply: a 204 counts there as a complete exchange but is turned down
    // here, as is an answer without a body.
    if (response.statusCode != 200 || !response.body) {
        return false;
    }
    return _verifyResponseSignature(server, *response.body, keyFromAnswerAllowed);
}

bool HttpController::_verifyResponseSignature(const ServerAddress& server, QString body,
                                              bool keyFromAnswerAllowed) {
    // Pairs go first: replacing single returns first would make two newlines of each CRLF and
    // change the signed text.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Outer blank lines are not part of the signed text; cutting them also puts the signature line
    // first.
    const QString text = body.trimmed();
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    if (!firstLine.startsWith(QStringLiteral("Signature"))) {
        Log::w(kTag, QStringLiteral("_verifyResponseSignature; the answer has no Signature line"));
        return false;
    }
    const Value map = YamlConverter::toMap(text);
    const auto signature = map.find("Signature");
    const QString sigB64 = signature == map.end() ? QString() : toQString(*signature).trimmed();
    Log::d(kTag, QStringLiteral("_verifyResponseSignature; sigB64: ") + sigB64);

    const std::optional<PublicKeyEd> key = _serverKey(server, map, keyFromAnswerAllowed);
    if (!key) {
        Log::w(kTag, QStringLiteral("_verifyResponseSignature; the server's key is not known"));
        return false;
    }
    // Taken from the text, not written anew from the map: fresh YAML could differ in quoting or
    // order and no longer match the signature.
    const QString signedPart = _extractMessageFromResponseBody(text, firstLine);
    const Result<bool> verified = MyEcCrypt::verifySignature(signedPart, sigB64, *key);
    if (!verified) {
        Log::w(kTag, QStringLiteral("_verifyResponseSignature; ") + verified.error());
    }
    // Both have to hold: the check ran without an error and its verdict is true.
    const bool isCorrect = verified.ok() && *verified;
    Log::d(kTag, QStringLiteral("_verifyResponseSignature; isCorrect: ") +
                     (isCorrect ? QStringLiteral("true") : QStringLiteral("false")));
    return isCorrect;
}

QString HttpController::_extractMessageFromResponseBody(const QString& text,
                                                        const QString& firstLine) {
    // Only the leading line is cut: a copy of it further down belongs to the
    // signed text, and dropping it would check a text other than the one read.
    const QString prefix = firstLine + QLatin1Char('\n');
    // The text was trimmed, so a signature line with nothing after it has no newline and gives an
    // empty message.
    if (!text.startsWith(prefix)) {
        return {};
    }
    return text.mid(prefix.size());
}

std::optional<PublicKeyEd> HttpController::_serverKey(const ServerAddress& server,
                                                      const Value& answer,
                                                      bool keyFromAnswerAllowed) {
    // A key already known wins, so an answer cannot replace it with the one it carries.
    if (std::optional<PublicKeyEd> known = server.serverKey()) {
        return known;
    }
    // For other message types an unknown key ends here and the answer fails verification.
    if (!keyFromAnswerAllowed) {
        return std::nullopt;
    }
    const auto carried = answer.find("Public-Key");
    if (carried == answer.end() || !carried->is_string()) {
        return std::nullopt;
    }
    // Strict decoding: by default Qt skips characters outside the alphabet, and a damaged key
    // could then decode to other bytes.
    const auto decoded = QByteArray::fromBase64Encoding(toQString(*carried).trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    Result<PublicKeyPair> keys = MyEcCrypt::createPublicKeysFromConcat(*decoded);
    if (!keys) {
        return std::nullopt;
    }
    return keys->ed;
}
