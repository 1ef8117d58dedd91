/*
 * Runs the client's HTTP layer against a local HTTPS server and checks both ends of an exchange:
 * what the server recorded and what the client made of the answer. The fixture starts the server
 * and names its CA to the client; a test then sets the reply or handler, sends, and reads the
 * response. The reply has to be set first, because the send helpers block until the exchange is
 * over. A second fixture adds key pairs for server and account, so that answers can be signed with
 * the right or a wrong key. Reading a response has an order too: isOk can replace the error
 * message that the exchange left, so the cause is compared before isOk is called.
 */
#include "core/crypt/my_ec_crypt.h"
#include "core/net/http_provider.h"
#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/participant_details_request.h"
#include "core/protocol/message_type/server_details_request.h"
#include "core/protocol/yaml_writer.h"
#include "core/utils/log.h"
#include "support/https_test_server.h"
#include "support/scoped_env.h"
#include "support/test_certificates.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QProcess>
#include <QStringDecoder>

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <chrono>
#include "support/log_capture.h"

namespace {

using namespace std::chrono_literals;

class Transport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    // Waits by running an event loop until the coroutine ends, so callers get a finished response.
    // The timeout goes to a controller made for this one call.
    ServerResponse send(const QString& body, std::chrono::milliseconds timeout = 10s) {
        return QCoro::waitFor(HttpController(timeout).sendToServer(
            server.url(QStringLiteral("/alpha")), body, QStringLiteral("test")));
    }

    // Must be declared before ca, whose initializer asks the server for its CA file; members are
    // built in the order of their declaration.
    HttpsTestServer server;
    ScopedEnv ca{"TRELVO_CA_FILE", server.caFile().toUtf8()};
};

}  // namespace

TEST_F(Transport, PostsTheBodyWithTheProtocolHeaders) {
    server.replyWith(200, "Message-Type: server-details\n");
    const QString body = QStringLiteral("Message-Type: x\nComment: Grüße aus Köln\n");
    const ServerResponse response = send(body);

    ASSERT_EQ(server.requests().size(), 1);
    const HttpsTestServer::Request& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, QStringLiteral("/alpha"));
    EXPECT_EQ(request.body, body.toUtf8());
    // Values are compared as whole lists, so a header sent twice fails even if both values are
    // right. The length counts UTF-8 bytes: the body has 40 characters, of which ü, ß and ö take
    // two bytes each, which makes 43.
    const QList<QPair<QByteArray, QList<QByteArray>>> expected = {
        {"X-Trelvo-Version", {"1.0"}},
        {"X-Trelvo-Kx-Method", {"1"}},
        {"content-type", {"test/plain"}},
        {"content-length", {QByteArray::number(body.toUtf8().size())}},
    };
    for (const auto& [name, values] : expected) {
        EXPECT_EQ(request.headerValues(name), values) << name.constData();
    }

    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.statusText, QStringLiteral("OK"));
    EXPECT_EQ(response.body, QStringLiteral("Message-Type: server-details\n"));
    EXPECT_EQ(response.requestBody, body);
    EXPECT_FALSE(response.busy);
    EXPECT_EQ(response.id.size(), 36);
    EXPECT_FALSE(response.errorMessage());
}

// Covers answers that arrive with a status other than success. The reason phrase becomes the
// status text, and a body, if there is one, is appended to the error after a colon.
TEST_F(Transport, FailedExchangesCarryTheirCause) {
    const struct {
        const char* name;
        int status;
        QByteArray body;
        QString statusText;
        QString error;
    } cases[] = {
        {"404 with body", 404, "no such server", QStringLiteral("Not Found"),
         QStringLiteral("[ERROR]: Not Found : no such server")},
        {"500 without body", 500, "", QStringLiteral("Internal Server Error"),
         QStringLiteral("[ERROR]: Internal Server Error")},
        {"redirects are not followed", 302, "", QStringLiteral("Found"),
         QStringLiteral("[ERROR]: Found")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.replyWith(c.status, c.body);
        ServerResponse response = send(QStringLiteral("Message-Type: x\n"));
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(response.statusText, c.statusText);
        // Has to be read before isOk below, which replaces the cause with a message about the
        // status. For the first case the error goes from "Not Found : no such server" to
        // "statusCode is: 404!".
        EXPECT_EQ(response.errorMessage(), c.error);
        // The body of a failed exchange is not parsed into the map, which stays an empty object.
        EXPECT_EQ(response.bodyMap, Value::object());
        EXPECT_FALSE(response.isOk(QStringLiteral("test")));
        EXPECT_EQ(response.errorMessage(),
                  QStringLiteral("[ERROR]: statusCode is: %1!").arg(c.status));
    }
}

TEST_F(Transport, RejectionNoticeIsJudgedOnArrival) {
    server.replyWith(200,
                     "Message-Type: rejection-notice\nRejection-Code: 12\n"
                     "Rejection-Reason: Lot code invalid\n");
    // isOk is not called here: code and error must already be set when the exchange returns,
    // although the HTTP status is 200.
    const ServerResponse response = send(QStringLiteral("Message-Type: lot-request\n"));
    EXPECT_EQ(response.rejectionCode, 12);
    EXPECT_EQ(response.errorMessage(),
              QStringLiteral("[ERROR]: Server response: Lot code invalid (12)"));
}

TEST_F(Transport, AnswerIsDecodedWithItsCharset) {
    const QString text = QStringLiteral("Message-Type: x\nName: Grüße\n");
    QStringEncoder latin1(QStringEncoder::Latin1);
    // In Latin-1 the ü is the single byte 0xFC, which UTF-8 does not allow, so decoding without
    // regard to the charset would not give the text back.
    server.replyWith(200, latin1.encode(text), "text/plain; charset=ISO-8859-1");
    EXPECT_EQ(send(QStringLiteral("x")).body, text);
}

// Needs no server: a reply is filled by hand and decoded. The charset may be quoted and its
// parameter written in any case; a missing content type, a missing charset and an unknown one all
// fall back to UTF-8.
TEST(HttpReply, DecodesWithTheNamedCharsetElseUtf8) {
    const QString text = QStringLiteral("Grüße");
    QStringEncoder latin1(QStringEncoder::Latin1);
    // Writes no byte order mark by default, so only the content type tells how these bytes are to
    // be read.
    QStringEncoder utf16(QStringEncoder::Utf16BE);
    const struct {
        QByteArray contentType;
        QByteArray body;
    } cases[] = {
        {"text/plain; charset=iso-8859-1", latin1.encode(text)},
        {"text/plain;charset=\"UTF-16BE\"", utf16.encode(text)},
        {"text/plain; Charset=utf-8", text.toUtf8()},
        {"text/plain", text.toUtf8()},
        {"", text.toUtf8()},
        {"text/plain; charset=x-no-such-charset", text.toUtf8()},
    };
    for (const auto& c : cases) {
        HttpReply reply;
        reply.contentType = c.contentType;
        reply.body = c.body;
        EXPECT_EQ(reply.decodedBody(), text) << c.contentType.constData();
    }
}

TEST_F(Transport, ProviderGetsWithHeaders) {
    server.replyWith(200, R"({"status": "ok"})", "application/json");
    HttpProvider provider(10s, HttpProvider::kServerAnswerLimit);
    const HttpReply reply = QCoro::waitFor(provider.get(QUrl(server.url(QStringLiteral("/status"))),
                                                        {{"Accept", "application/json"}}));
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_EQ(reply.contentType, "application/json");
    EXPECT_EQ(reply.decodedBody(), QStringLiteral(R"({"status": "ok"})"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, "GET");
    // Asked for in lower case though given as "Accept" above, since HTTP header names do not
    // depend on case.
    EXPECT_EQ(server.requests().first().headerValues("accept"),
              QList<QByteArray>{"application/json"});
}

TEST_F(Transport, ServerThatNeverAnswersTimesOut) {
    // The request is taken but gets no answer, so only the client's own timeout can end the
    // exchange.
    server.setHandler([](const HttpsTestServer::Request&) {
        HttpsTestServer::Reply reply;
        reply.silent = true;
        return reply;
    });
    ServerResponse response = send(QStringLiteral("x"), 1s);
    // Shows that the request did arrive: the second ran out while waiting for the answer, not
    // while connecting.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(response.statusText, QStringLiteral("Request timed out after 1 s"));
    EXPECT_EQ(response.errorMessage(), QStringLiteral("[ERROR]: Request timed out after 1 s"));
    // Unset rather than empty, which tells "no answer" from an answer without a body.
    EXPECT_FALSE(response.body);
    EXPECT_FALSE(response.busy);
    // No status arrived: the error makes it a 400.
    EXPECT_EQ(response.statusCode, 400);
    EXPECT_FALSE(response.isOk(QStringLiteral("test")));
    // isOk has put the status message in place of the timeout text, which is why that text is
    // checked further up.
    EXPECT_EQ(response.errorMessage(), QStringLiteral("[ERROR]: statusCode is: 400!"));
}

// A program that ends with requests under way ends them with itself: each
// awaiting coroutine comes to its end with a cancelled answer, and no network
// thread is left over to meet the teardown of the process's global state. A
// thread that was still connecting then crashed the end of the process now
// and then; many runs with many connections each meet that moment.
TEST_F(Transport, RequestsUnderWayEndWithTheProgram) {
    server.setHandler([](const HttpsTestServer::Request&) {
        HttpsTestServer::Reply reply;
        reply.silent = true;
        return reply;
    });
    // The helper program must lie in the same directory as this test program, or the child cannot
    // start.
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/trelvo-request-at-exit");
    constexpr int kRequests = 20;
    // With 20 requests in each of 16 runs, 320 connections in all meet the end of a process.
    for (int run = 0; run < 16; ++run) {
        SCOPED_TRACE(run);
        QProcess child;
        child.start(program, {server.url(), QString::number(kRequests)});
        // The server answers nothing but must take the connections meanwhile.
        ASSERT_TRUE(QCoro::waitFor(qCoro(child).waitForFinished(20s)));
        // Only the last 3000 characters, enough to show how the child ended without flooding the
        // test's output.
        const QString errors = QString::fromUtf8(child.readAllStandardError()).right(3000);
        // Checked before the exit code, which means nothing after a crash.
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        ASSERT_EQ(child.exitCode(), 0) << errors.toStdString();
        // One line for each request: fewer than 20 would mean that a coroutine was dropped without
        // coming to its end.
        EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput())
                      .count(QStringLiteral("ended: Operation canceled\n")),
                  kRequests);
    }
}

TEST_F(Transport, RefusedConnection) {
    const quint16 port = closedLoopbackPort();
    // Port 0 cannot be connected to, so without a real port the test would say nothing about a
    // refusal.
    ASSERT_NE(port, 0);
    ServerResponse response = QCoro::waitFor(HttpController().sendToServer(
        QStringLiteral("https://127.0.0.1:%1/").arg(port), QStringLiteral("x")));
    // As with the timeout, no HTTP status arrived, and the error makes it a 400.
    EXPECT_EQ(response.statusCode, 400);
    EXPECT_EQ(response.statusText, QStringLiteral("Connection refused"));
    EXPECT_EQ(response.errorMessage(), QStringLiteral("[ERROR]: Connection refused"));
}

TEST_F(Transport, CertificateOfAnUntrustedCaIsRefused) {
    const TestCertificates otherCa(QStringLiteral("Other CA"));
    // Without a proper second CA the case "another CA" would pass for the wrong reason.
    ASSERT_TRUE(otherCa.isValid());
    const std::pair<const char*, QByteArray> settings[] = {
        {"no extra CA", QByteArray()},
        {"another CA", otherCa.caFile().toUtf8()},
        {"unreadable CA file", QByteArrayLiteral("/nonexistent/ca.pem")},
    };
    // A valid answer is ready, so a connection accepted by mistake would show as status 200 and
    // not as some other failure.
    server.replyWith(200, "Message-Type: x\n");
    for (const auto& [name, caFile] : settings) {
        SCOPED_TRACE(name);
        // Takes the place of the fixture's setting for this round. It must be in force before the
        // send.
        const ScopedEnv untrusted("TRELVO_CA_FILE", caFile);
        const ServerResponse response = send(QStringLiteral("x"));
        EXPECT_EQ(response.statusCode, 400);
        EXPECT_TRUE(response.statusText.value_or(QString()).contains(QStringLiteral("SSL")))
            << response.statusText.value_or(QString()).toStdString();
    }
    // Checked after all three settings: the TLS handshake fails before any request is written, so
    // no message reaches a server whose certificate is not accepted.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Transport, LogLines) {
    server.replyWith(200, "Message-Type: x\n");
    // Starts right before the send, because the comparison is exact and any further log line would
    // break it.
    LogCapture capture;
    const QString url = server.url(QStringLiteral("/alpha"));
    send(QStringLiteral("A: 1\nB: 2\n"));
    const QByteArray dashes = "HttpController:  " + QByteArray(69, '-');
    // The request body is logged line by line. Its closing newline accounts for one of the empty
    // lines after "B: 2", and that of the answer for the one after "Message-Type: x".
    const QByteArrayList expected = {
        "",
        dashes,
        "HttpController:  _sendToServer: url: " + url.toUtf8(),
        "HttpController:  _sendToServer: body: ",
        "A: 1",
        "B: 2",
        "",
        "",
        "HttpController:  _sendToServer -> statusCode: 200",
        "HttpController:  _sendToServer -> statusText: OK",
        "HttpController:  _sendToServer -> response: ",
        "Message-Type: x",
        "",
        dashes,
        "",
    };
    EXPECT_EQ(capture.rawLines, expected) << capture.rawLines.join('\n').toStdString();
}

TEST_F(Transport, AnUnreadableAnswerIsDescribedNotLogged) {
    // Neither the list nor the map is closed, so the text cannot be parsed as YAML. It holds a
    // code to show that such a text stays out of the log.
    server.replyWith(200, "Lot-Code: [KXQ9-7TZ4\nNoch: {");
    LogCapture capture;
    const ServerResponse response = send(QStringLiteral("A: 1\n"));
    // The server sent 200; 999 takes its place when the answer cannot be read.
    EXPECT_EQ(response.statusCode, 999);
    EXPECT_FALSE(capture.contains(QStringLiteral("KXQ9"))) << capture.all().toStdString();
    // The first line has 20 characters, so its break stands at index 20 counted from 0; with the
    // break and the 7 characters of "Noch: {" that makes 28.
    EXPECT_TRUE(capture.contains(QStringLiteral("[text of 28 characters, first line break at 20]")))
        << capture.all().toStdString();
}

namespace {

// The server side of signed requests: answers signed with the server's key.
class SignedRequests : public Transport {
protected:
    // Makes new keys for each test, as gtest builds the fixture anew every time. The helpers below
    // dereference the server's key pairs without a check and rely on this.
    SignedRequests() {
        serverKey = MyEcCrypt::createKeyPairEd();
        serverKeyX = MyEcCrypt::createKeyPairX();
        account->userId = QStringLiteral("u1");
        account->keyPairEd = MyEcCrypt::createKeyPairEd();
        account->keyPairX = MyEcCrypt::createKeyPairX();
    }

    QString serverKeys() const {
        return MyEcCrypt::concatPublicKeys(serverKey->publicKey(), serverKeyX->publicKey());
    }

    // The key is a parameter so that a test can sign with one that is not the server's. The text
    // is trimmed before signing, and the signature covers that trimmed form.
    void answerSigned(Value answer, const KeyPairEd& key) {
        const QString text = YamlWriter::write(answer).trimmed();
        server.replyWith(200, HttpController::_addSignatureToMessage(text, key)->toUtf8());
    }

    ServerResponse request(Value map, std::shared_ptr<ApiServer> apiServer) {
        return QCoro::waitFor(HttpController().serverRequestSigned(
            account, std::move(map), std::move(apiServer), QStringLiteral("test")));
    }

    // Stands for a server met before: its signing key is set, so answers can be checked against
    // it.
    std::shared_ptr<ApiServer> knownServer() {
        auto apiServer = std::make_shared<ApiServer>(server.url(QStringLiteral("/alpha")));
        apiServer->publicKeyEd = serverKey->publicKey();
        return apiServer;
    }
    // Carries no key, as on first contact; only an answer that brings the key itself can then be
    // verified.
    std::shared_ptr<ApiServer> unknownServer() {
        return std::make_shared<ApiServer>(server.url(QStringLiteral("/alpha")));
    }

    std::optional<KeyPairEd> serverKey;
    std::optional<KeyPairX> serverKeyX;
    std::shared_ptr<Account> account = std::make_shared<Account>();
};

}  // namespace

TEST_F(SignedRequests, ServerReceivesTheSignedEnvelope) {
    answerSigned(Value{{"Message-Type", "participant-details"}}, *serverKey);
    ServerResponse response =
        request(participantDetailsRequest(QStringLiteral("u1")), knownServer());
    EXPECT_TRUE(response.isOk(QStringLiteral("test")));

    ASSERT_EQ(server.requests().size(), 1);
    const QString sent = QString::fromUtf8(server.requests().first().body);
    EXPECT_EQ(sent, response.requestBody);
    // Drops the first line, which holds the signature, and keeps the rest: exactly the text that
    // was signed.
    const QString signedPart = sent.section(QLatin1Char('\n'), 1);
    EXPECT_TRUE(signedPart.contains(QStringLiteral("\nTo: 127.0.0.1\nFrom: \"u1@127.0.0.1\"\n")));
    // The signature line opens with the 12 characters "Signature: '", so mid(12, 88) takes the 88
    // characters of the signature itself. It must fit the account's key, not the server's.
    EXPECT_TRUE(
        *MyEcCrypt::verifySignature(signedPart, sent.mid(12, 88), account->keyPairEd->publicKey()));
}

TEST_F(SignedRequests, AnswerSignatureDecides) {
    const KeyPairEd stranger = *MyEcCrypt::createKeyPairEd();
    // Carries the server's own keys, so an unknown server can be checked against the key in its
    // answer. Signed by the stranger, the same content must fail, as the key it names did not sign
    // it.
    const Value details{{"Message-Type", "server-details"},
                        {"Public-Key", serverKeys().toStdString()}};
    const Value participant{{"Message-Type", "participant-details"}};
    const Value rejection{{"Message-Type", "rejection-notice"},
                          {"Rejection-Code", 7},
                          {"Rejection-Reason", "Unknown event"}};
    const struct {
        const char* name;
        Value request;
        Value answer;
        // Points at the local stranger or the fixture's key, both of which outlive the loop.
        const KeyPairEd* signer;
        bool serverKnown;
        std::optional<QString> error;  // none: the answer is usable
    } cases[] = {
        {"known key", participantDetailsRequest(QStringLiteral("u1")), participant, &*serverKey,
         true, std::nullopt},
        {"signed by another key", participantDetailsRequest(QStringLiteral("u1")), participant,
         &stranger, true, QStringLiteral("[ERROR]: Die Signatur des Servers ist ungültig")},
        {"unknown key, not server details", participantDetailsRequest(QStringLiteral("u1")),
         participant, &*serverKey, false,
         QStringLiteral("[ERROR]: Die Signatur des Servers ist ungültig")},
        {"unknown key, server details carrying it", serverDetailsRequest(), details, &*serverKey,
         false, std::nullopt},
        {"unknown key, server details signed by another key", serverDetailsRequest(), details,
         &stranger, false, QStringLiteral("[ERROR]: Die Signatur des Servers ist ungültig")},
        {"rejection: isOk fails first, the signature is not checked",
         participantDetailsRequest(QStringLiteral("u1")), rejection, &stranger, true,
         QStringLiteral("[ERROR]: Server response: Unknown event (7)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerSigned(c.answer, *c.signer);
        // Each case gets a new server object, so a key taken over in one case cannot help the
        // next.
        ServerResponse response =
            request(c.request, c.serverKnown ? knownServer() : unknownServer());
        const bool usable = !c.error.has_value();
        EXPECT_EQ(response.isOk(QStringLiteral("test")), usable);
        if (!usable) {
            EXPECT_EQ(response.errorMessage(), c.error);
        }
        // Once failed, the signature failure stays: isOk does not overwrite it.
        EXPECT_EQ(response.isOk(QStringLiteral("again")), usable);
        // Leaves out the rejection, which also fails but without a signature check, so
        // signatureFailed is expected only where the error names the signature.
        if (!usable && c.error->contains(QStringLiteral("Signatur"))) {
            EXPECT_TRUE(response.signatureFailed);
            EXPECT_EQ(response.errorMessage(), c.error);
        }
    }
}
