#pragma once
// A voting server for tests of the model's requests: real HTTPS on loopback
// (HttpsTestServer), its own key pairs, and answers written and signed the
// way a server signs them. Each test sets what the server answers per message
// type; the server records every request it read.

#include "core/crypt/my_aes_crypt.h"
#include "core/crypt/my_ec_crypt.h"
#include "core/objects/api_server.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/value.h"
#include "core/protocol/yaml_converter.h"
#include "core/protocol/yaml_writer.h"
#include "support/https_test_server.h"
#include "support/scoped_env.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FakeVotingServer {
public:
    // The answer map for a request map; none answers with HTTP 500.
    using Handler = std::function<std::optional<Value>(const Value& request)>;

    FakeVotingServer()
        : ed_(*MyEcCrypt::createKeyPairEd()),
          x_(*MyEcCrypt::createKeyPairX()),
          ca_("TRELVO_CA_FILE", https.caFile().toUtf8()) {
        https.setHandler(
            [this](const HttpsTestServer::Request& request) { return _answer(request); });
    }

    HttpsTestServer https;
    std::map<std::string, Handler> handlers;
    // Off: answers go out without a Signature line.
    bool signAnswers = true;
    // Every request as read, in order.
    std::vector<Value> received;

    [[nodiscard]] QString keyText() const {
        return MyEcCrypt::concatPublicKeys(ed_.publicKey(), x_.publicKey());
    }
    [[nodiscard]] const KeyPairX& keyPairX() const { return x_; }
    [[nodiscard]] const KeyPairEd& keyPairEd() const { return ed_; }

    // An ApiServer for this server that already knows its keys.
    [[nodiscard]] std::shared_ptr<ApiServer> apiServer() const {
        auto server = std::make_shared<ApiServer>(https.url(QStringLiteral("/")));
        server->publicKeyConcatB64 = keyText();
        server->createPublicKeysFromConcat();
        return server;
    }

    // The requests of one message type.
    [[nodiscard]] std::vector<Value> requestsOf(const std::string& type) const {
        std::vector<Value> found;
        for (const Value& request : received) {
            if (request.value("Message-Type", std::string()) == type) {
                found.push_back(request);
            }
        }
        return found;
    }

    // A "~" field of a request, decrypted with the sender's key from its
    // "Public-Key"; empty when it does not decrypt.
    [[nodiscard]] QString decryptField(const Value& request, const char* key) const {
        const std::optional<PublicKeyX> sender = senderKey(request);
        if (!sender) {
            return {};
        }
        return MyAesCrypt::decryptMessage(x_, toQString(request.value(key, Value())), *sender)
            .toOptional()
            .value_or(QString());
    }
    // `text` encrypted for the sender of `request`.
    [[nodiscard]] QString encryptFor(const Value& request, const QString& text) const {
        return MyAesCrypt::encryptMessage(x_, text, *senderKey(request)).value();
    }

    [[nodiscard]] static std::optional<PublicKeyX> senderKey(const Value& request) {
        const auto decoded =
            QByteArray::fromBase64(toQString(request.value("Public-Key", Value())).toLatin1());
        if (decoded.size() != 64) {
            return std::nullopt;
        }
        return MyEcCrypt::createPublicKeyXFromSeed(decoded.sliced(32));
    }

    [[nodiscard]] static Value rejection(int code, const QString& reason) {
        Value map = Value::object();
        map["Message-Type"] = "rejection-notice";
        map["Rejection-Code"] = code;
        map["Rejection-Reason"] = toValue(reason);
        return map;
    }

    [[nodiscard]] QByteArray signedText(const Value& map) const {
        const QString text = YamlWriter::write(map).trimmed();
        if (!signAnswers) {
            return text.toUtf8();
        }
        return HttpController::_addSignatureToMessage(text, ed_).value().toUtf8();
    }

private:
    HttpsTestServer::Reply _answer(const HttpsTestServer::Request& request) {
        const Value map = YamlConverter::toMap(QString::fromUtf8(request.body));
        received.push_back(map);
        const std::string type = map.value("Message-Type", std::string());
        HttpsTestServer::Reply reply;
        const auto handler = handlers.find(type);
        std::optional<Value> answer =
            handler == handlers.end() ? std::nullopt : handler->second(map);
        if (!answer) {
            reply.status = 500;
            return reply;
        }
        reply.body = signedText(*answer);
        return reply;
    }

    KeyPairEd ed_;
    KeyPairX x_;
    ScopedEnv ca_;
};
