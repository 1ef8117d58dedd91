#pragma once
// Builds, signs and sends the messages of the voting server protocol and
// checks the signature of the server's answers. Made fresh for every request.
//
// The asynchronous operations copy what they use from the controller before
// they first wait, so a controller may be dropped while its request runs.

#include "core/crypt/my_ec_crypt.h"
#include "core/protocol/request_parties.h"
#include "core/protocol/server_response.h"
#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class HttpController {
public:
    // The limit for one whole exchange: connecting, sending and the full answer.
    static constexpr std::chrono::milliseconds kTimeout{15000};
    // The error of an answer whose signature does not verify.
    static const QString kSignatureInvalid;

    explicit HttpController(std::chrono::milliseconds timeout = kTimeout) : timeout_(timeout) {}

    // Adds "To" (and, for a signer with a participant id, "From" and
    // "Public-Key"), signs, sends, and checks the signature of a usable answer.
    // `loc` names the caller in log lines.
    [[nodiscard]] QCoro::Task<ServerResponse> serverRequestSigned(
        std::shared_ptr<const RequestSigner> account, Value map,
        std::shared_ptr<const ServerAddress> server, QString loc);
    // Sends the map unsigned, with "From" when `account` (may be null) has a
    // participant id. The answer is not checked.
    [[nodiscard]] QCoro::Task<ServerResponse> serverRequest(
        Value map, std::shared_ptr<const RequestSigner> account,
        std::shared_ptr<const ServerAddress> server);
    // The message text: signed when the account has a participant id, which
    // then needs its Ed25519 key pair.
    [[nodiscard]] QCoro::Task<Result<QString>> createServerRequest(
        std::shared_ptr<const ServerAddress> server, std::shared_ptr<const RequestSigner> account,
        Value map);
    // One POST of `body`; every failure comes back inside the answer.
    [[nodiscard]] QCoro::Task<ServerResponse> sendToServer(QString url, QString body,
                                                           QString loc = {});

    [[nodiscard]] static QString _mapToYaml(const Value& map);
    static void _addSenderToMessage(Value& map, const RequestSigner& account,
                                    const ServerAddress& server);
    // "Signature: '<Base64>'" and a line break in front of the signed text.
    [[nodiscard]] static Result<QString> _addSignatureToMessage(const QString& signedText,
                                                                const KeyPairEd& keyPairEd);

    // Whether a status 200 answer with a body carries a valid server signature.
    // Without a known server key only a server details answer, which is what
    // supplies the key, may be checked against the "Public-Key" it carries.
    [[nodiscard]] static bool _verifyServerResponse(const ServerAddress& server,
                                                    const ServerResponse& response,
                                                    bool keyFromAnswerAllowed = false);
    [[nodiscard]] static bool _verifyResponseSignature(const ServerAddress& server, QString body,
                                                       bool keyFromAnswerAllowed = false);

private:
    // The signed part of an answer: everything after its first line.
    [[nodiscard]] static QString _extractMessageFromResponseBody(const QString& text,
                                                                 const QString& firstLine);
    [[nodiscard]] static QCoro::Task<ServerResponse> _send(QString url, QString body, QString loc,
                                                           std::chrono::milliseconds timeout);
    [[nodiscard]] static std::optional<PublicKeyEd> _serverKey(const ServerAddress& server,
                                                               const Value& answer,
                                                               bool keyFromAnswerAllowed);

    std::chrono::milliseconds timeout_;
};
