/*
 * Checks how an outgoing map becomes the text of a request and how the signature of an answer is
 * verified. The helpers build an account, a server and a map from fixed seeds and a fixed date, so
 * the signed text comes out the same on each run. A map goes through a controller with a zero
 * time-out, and the tests read the body back from the response. The second half works in the
 * opposite direction: the fixture signs texts with the server's key and hands them, intact or
 * altered, to the verifying functions.
 */
#include "core/crypt/my_ec_crypt.h"
#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/objects/event_list_request.h"
#include "core/objects/group.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/yaml_converter.h"
#include "support/vectors.h"

#include <QStringList>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <chrono>

namespace {

const QString kCrypto = QStringLiteral("crypto-and-store.yaml");
// Capitals, port and path are there on purpose: the tests below expect the host alone in lower
// case, "vote.example.org", in "To" and behind the "@" in "From".
const QString kUrl = QStringLiteral("https://Vote.Example.org:8443/alpha");
const QString kDate = QStringLiteral("2026-01-15T08:00:00+00:00");

// The result is dereferenced unchecked, so the section has to exist in the vector file with a
// usable seed.
KeyPairEd edPair(const char* section) {
    return *MyEcCrypt::createKeyPairEdFromSeed(
        vectors::hex(kCrypto, QString::fromLatin1(section), QStringLiteral("seed")));
}

KeyPairX xPair(const char* key) {
    return *MyEcCrypt::createKeyPairXFromSeed(
        vectors::hex(kCrypto, QStringLiteral("x25519_rfc7748_6_1"), QString::fromLatin1(key)));
}

// Two calls give separate accounts with the same keys, so a test may compare a message of one with
// the public keys of another. Passing std::nullopt gives an account that has keys but no
// participant id, which decides between a signed and an unsigned message.
std::shared_ptr<Account> vectorAccount(std::optional<QString> userId = QStringLiteral("u1")) {
    auto account = std::make_shared<Account>();
    account->userId = std::move(userId);
    account->keyPairEd = edPair("ed25519_rfc8032_test1");
    account->keyPairX = xPair("alice_private");
    return account;
}

std::shared_ptr<ApiServer> vectorServer() {
    return std::make_shared<ApiServer>(kUrl);
}

// Ready-made "Date" for the envelope: with a date of now neither the texts nor the signatures
// could be compared with fixed ones.
Value messageMap() {
    Value map = Value::object();
    map["Message-Type"] = "participant-details-request";
    map["Date"] = toValue(kDate);
    return map;
}

// The requests are cut off by a zero time-out before anything reaches the
// network; the answer keeps the body exactly as it would have gone out.
HttpController offline() {
    return HttpController(std::chrono::milliseconds(0));
}

std::optional<QString> signedBody(std::shared_ptr<Account> account, Value map) {
    // The controller is a temporary that lives until the end of the full expression. The wait has
    // to stay inside it, or the coroutine would go on with a destroyed controller. The body is
    // empty when the message could not be made.
    return QCoro::waitFor(offline().serverRequestSigned(std::move(account), std::move(map),
                                                        vectorServer(), QStringLiteral("test")))
        .requestBody;
}

}  // namespace

// A comparison byte for byte is possible because Ed25519 signatures are deterministic: the same
// key and text give the same signature. A change in key order, quoting or line breaks alters the
// signed text and so shows up in the signature line as well.
TEST(Envelope, SignedVectorsMatchByteForByte) {
    const Value file = YamlConverter::toMap(
        QString::fromUtf8(vectors::fileBytes(QStringLiteral("envelope.yaml"))));

    // The entries are chosen for the writer: a number kept as text, a null vote, a negative one,
    // an empty text, quotation marks, a blank line within a text, and " #", which would start a
    // comment if left unquoted. The order of insertion is the order expected in the signed text.
    Value ballot = Value::object();
    ballot["Message-Type"] = "ballot";
    ballot["Event-Id"] = "e1";
    ballot["Voting-Id"] = "17";
    ballot["Votes"] = Value::array({
        Value{{"id", "1"}, {"vote", 2}, {"comment", "Gut: \"ja\""}},
        Value{{"id", "2"}, {"vote", nullptr}, {"comment", ""}},
        Value{{"id", "3"}, {"vote", -100}, {"comment", "Zeile 1\n\nZeile 2"}},
    });
    ballot["Comment"] = "Alles #1, danke";

    const std::pair<const char*, Value> cases[] = {
        {"participant_details_request", file["participant_details_request"]["map_before_envelope"]},
        {"ballot", ballot},
    };
    for (const auto& [name, map] : cases) {
        SCOPED_TRACE(name);
        QString expected = toQString(file[name]["signed"]);
        // The text in the vector file ends with a line break that the signed body doesn't have.
        // The assertion makes sure that chop() takes off that break and not a character of the
        // message.
        ASSERT_TRUE(expected.endsWith(QLatin1Char('\n')));
        expected.chop(1);
        EXPECT_EQ(signedBody(vectorAccount(), map), expected);
    }
}

TEST(Envelope, SignedMessageHasSixLinesInOrderAndNoFinalLineBreak) {
    const QString body = signedBody(vectorAccount(), messageMap()).value_or(QString());
    const QStringList lines = body.split(QLatin1Char('\n'));
    // The lines are indexed below, so a wrong count has to stop the test here. A final line break
    // would give a seventh, empty element.
    ASSERT_EQ(lines.size(), 6) << body.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Signature: '")));
    // An Ed25519 signature has 64 bytes, and Base64 writes them as 22 groups of 4 characters, 88
    // in all. With the 13 characters of the label and the two quotes the line is 101 long.
    EXPECT_EQ(lines[0].size(), QStringLiteral("Signature: ''").size() + 88);
    EXPECT_EQ(lines[1], QStringLiteral("Message-Type: participant-details-request"));
    EXPECT_EQ(lines[2], QStringLiteral("Date: ") + kDate);
    EXPECT_EQ(lines[3], QStringLiteral("To: vote.example.org"));
    EXPECT_EQ(lines[4], QStringLiteral("From: \"u1@vote.example.org\""));
    EXPECT_EQ(lines[5], QStringLiteral("Public-Key: ") + vectorAccount()->publicKeysConcat());
}

TEST(Envelope, UnsignedMessages) {
    // Expected text of the unsigned cases. Its final line break tells the two ways apart:
    // serverRequest keeps it, while the signed way trims the end, so that "To" closes the last
    // comparison without one.
    const QString plain =
        QStringLiteral("Message-Type: participant-details-request\nDate: %1\n").arg(kDate);
    // The unsigned request: the writer's text as it is, final line break included.
    const ServerResponse unsignedRequest = QCoro::waitFor(
        offline().serverRequest(messageMap(), vectorAccount(std::nullopt), vectorServer()));
    EXPECT_EQ(unsignedRequest.requestBody, plain);
    const ServerResponse noAccount =
        QCoro::waitFor(offline().serverRequest(messageMap(), nullptr, vectorServer()));
    EXPECT_EQ(noAccount.requestBody, plain);
    // A signed request for an account without participant id goes out unsigned, trimmed.
    EXPECT_EQ(signedBody(vectorAccount(std::nullopt), messageMap()),
              plain + QStringLiteral("To: vote.example.org"));
}

// The plain request adds "From" behind the entries of the map, but neither "To" nor a key nor a
// signature. The quotes around the sender belong to the expected text.
TEST(Envelope, UnsignedRequestNamesTheSenderWhenItHasAnId) {
    const ServerResponse response =
        QCoro::waitFor(offline().serverRequest(messageMap(), vectorAccount(), vectorServer()));
    EXPECT_EQ(response.requestBody,
              QStringLiteral("Message-Type: participant-details-request\nDate: %1\n"
                             "From: \"u1@vote.example.org\"\n")
                  .arg(kDate));
}

TEST(Envelope, ExistingEnvelopeKeysKeepTheirPlace) {
    Value map = Value::object();
    // The value given here is replaced by the server's host, but the entry stays ahead of
    // "Message-Type". Appending "To" anew would move it and change the signed text.
    map["To"] = "somewhere.else";
    map["Message-Type"] = "lot-code-request";
    const QString body = signedBody(vectorAccount(), map).value_or(QString());
    EXPECT_EQ(body.section(QLatin1Char('\n'), 1, 2),
              QStringLiteral("To: vote.example.org\nMessage-Type: lot-code-request"));
}

TEST(Envelope, AccountWithIdButWithoutSigningKeyFailsBeforeSending) {
    auto account = vectorAccount();
    // An id without a signing key is an error, unlike a missing id, which leads to an unsigned
    // message.
    account->keyPairEd.reset();
    // The closure holds the captured account and has to outlive the coroutine made from it. It
    // does, since waitFor returns before the temporary closure is destroyed at the end of this
    // expression.
    const bool made = QCoro::waitFor([account]() -> QCoro::Task<bool> {
        co_return (co_await offline().createServerRequest(vectorServer(), account, messageMap()))
            .ok();
    }());
    EXPECT_FALSE(made);

    ServerResponse response = QCoro::waitFor(offline().serverRequestSigned(
        account, messageMap(), vectorServer(), QStringLiteral("test")));
    // The missing body shows that no message was put together. The failure reaches the caller as
    // an ordinary response with status 400 and an error text, so callers need no second way of
    // handling errors.
    EXPECT_FALSE(response.requestBody);
    EXPECT_EQ(response.statusCode, 400);
    EXPECT_TRUE(response.errorMessage().value_or(QString()).contains(QStringLiteral("key pair")));
    EXPECT_FALSE(response.isOk(QStringLiteral("test")));
}

TEST(Envelope, NumericTextIdsAreQuoted) {
    Group group;
    // Without quotes the text 17 would be read back as an integer, and the id would change its
    // type on the way.
    group.id = QStringLiteral("17");
    const QString text = HttpController::_mapToYaml(eventListRequest(group, false));
    // The line breaks in the search text pin the whole line, so a longer value or another key with
    // the same ending can't match.
    EXPECT_TRUE(text.contains(QStringLiteral("\nGroup-Id: \"17\"\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nInclude-Open-Votings: false\n")));
}

namespace {

class AnswerSignature : public ::testing::Test {
protected:
    // The body runs after the members are initialised, so serverKey is ready here. GoogleTest
    // makes a new fixture for each test, which lets a test reset or replace the server's key
    // without touching the others.
    AnswerSignature() { server.publicKeyEd = serverKey.publicKey(); }

    // Gives the signature line, a line break and then the text as passed in. The key is a
    // parameter so that a test can also sign with a key other than the server's.
    static QString signedAnswer(const QString& text, const KeyPairEd& key) {
        return *HttpController::_addSignatureToMessage(text, key);
    }

    // The server signed "Comment" with the text "  more"; the answer puts a copy
    // of the signature line into the comment.
    QString copiedFirstLine() const {
        // The signed text has four blanks before "more". In the answer, two blanks stand before
        // the copied line and two before "more". Cutting the copy with its line break joins them
        // to four again, which is exactly the signed text.
        const QString sigLine = signedAnswer(QStringLiteral("Comment: |-\n    more"), serverKey)
                                    .section(QLatin1Char('\n'), 0, 0);
        return sigLine + QStringLiteral("\nComment: |-\n  ") + sigLine + QStringLiteral("\n  more");
    }

    const KeyPairEd serverKey = edPair("ed25519_rfc8032_test2");
    const KeyPairX serverKeyX = xPair("bob_private");
    ApiServer server{kUrl};
    const QString text = QStringLiteral(
        "Message-Type: participant-details\nParticipant-Data:\n  public_key: abc\n"
        "Date: 2026-01-15T08:00:00+00:00");
};

}  // namespace

TEST_F(AnswerSignature, ChecksTheSignedTextAfterTheSignatureLine) {
    const QString answer = signedAnswer(text, serverKey);
    const QString sigLine = answer.section(QLatin1Char('\n'), 0, 0);
    // The signature was made over text with LF. The CRLF and CR variants have to verify too, so
    // line ends must be brought back to LF before the check.
    QString crlf = answer;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString cr = answer;
    cr.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QString tampered = answer;
    tampered.replace(QStringLiteral("abc"), QStringLiteral("abd"));
    QString notBase64 = answer;
    // Only the signature line is exchanged. The verifier has to answer false for a text it can't
    // decode instead of failing in some other way.
    notBase64.replace(sigLine, QStringLiteral("Signature: '!!!'"));

    const struct {
        const char* name;
        QString body;
        bool valid;
    } cases[] = {
        {"LF", answer, true},
        {"CRLF", crlf + QStringLiteral("\r\n"), true},
        {"CR", cr, true},
        {"surrounding blank lines", QStringLiteral("\n \n") + answer + QStringLiteral("\n\n"),
         true},
        {"first line is not the signature", text + QLatin1Char('\n') + sigLine, false},
        {"no signed text", sigLine, false},
        {"tampered", tampered, false},
        {"signature not Base64", notBase64, false},
        {"signed by another key", signedAnswer(text, edPair("ed25519_rfc8032_test1")), false},
        // A copy of the first line further down belongs to the signed text.
        {"first line copied into a text", copiedFirstLine(), false},
    };
    // These calls leave out the third argument; the server's key is set by the fixture, so the
    // verifier has a key to check against.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HttpController::_verifyResponseSignature(server, c.body), c.valid);
    }
}

TEST_F(AnswerSignature, CopiedFirstLineCaseIsAnAttack) {
    // With every copy of the first line cut, the text checked would be the one
    // the server signed, while the text read carries a line slipped in.
    QString everyCopyCut = copiedFirstLine();
    const QString sigLine = everyCopyCut.section(QLatin1Char('\n'), 0, 0);
    // remove() cuts each occurrence, the first line as well as the copy within the comment. This
    // is the reading of the answer that the verifier must not use.
    everyCopyCut.remove(sigLine + QLatin1Char('\n'));
    // mid(12, 88) skips the 12 characters up to and including the opening quote and takes the 88
    // Base64 characters. That this verifies proves that the false expected for the copied line
    // comes from how the text is cut, not from a signature that was wrong anyway.
    EXPECT_TRUE(
        *MyEcCrypt::verifySignature(everyCopyCut, sigLine.mid(12, 88), serverKey.publicKey()));
    const Value read = YamlConverter::toMap(copiedFirstLine());
    EXPECT_EQ(toQString(read["Comment"]), sigLine + QStringLiteral("\nmore"));
}

TEST_F(AnswerSignature, UnknownServerKeyOnlyForServerDetails) {
    server.publicKeyEd.reset();
    const QString ownKey =
        MyEcCrypt::concatPublicKeys(serverKey.publicKey(), serverKeyX.publicKey());
    const QString otherKey = vectorAccount()->publicKeysConcat();
    // An answer that carries the key it is to be checked with. The signing key stays serverKey
    // whatever key is written into the text.
    const auto details = [&](const QString& key) {
        return signedAnswer(QStringLiteral("Message-Type: server-details\nPublic-Key: ") + key,
                            serverKey);
    };
    // The third argument decides whether a key taken from the answer may be used at all. With
    // false an unknown server key means refusal, even though this signature fits the key in the
    // answer.
    EXPECT_FALSE(HttpController::_verifyResponseSignature(server, details(ownKey), false));
    EXPECT_TRUE(HttpController::_verifyResponseSignature(server, details(ownKey), true));
    // The key carried here is well formed but belongs to the account, so it doesn't fit the
    // signature made with serverKey.
    EXPECT_FALSE(HttpController::_verifyResponseSignature(server, details(otherKey), true));
    EXPECT_FALSE(
        HttpController::_verifyResponseSignature(server, details(QStringLiteral("abc=")), true));
    // This answer has no "Public-Key" entry and another message type, so there is no key to check
    // it with.
    EXPECT_FALSE(
        HttpController::_verifyResponseSignature(server, signedAnswer(text, serverKey), true));

    // A known key is always the one used, whatever the answer carries.
    server.publicKeyEd = edPair("ed25519_rfc8032_test1").publicKey();
    EXPECT_FALSE(HttpController::_verifyResponseSignature(server, details(ownKey), true));
}

TEST_F(AnswerSignature, OnlyStatus200AnswersWithABodyAreChecked) {
    ServerResponse response;
    response.statusCode = 200;
    response.body = signedAnswer(text, serverKey);
    EXPECT_TRUE(HttpController::_verifyServerResponse(server, response));
    // The body is still the correctly signed one, so the status alone causes the refusal. Below,
    // the status goes back to 200 so that the missing body is the only reason.
    response.statusCode = 201;
    EXPECT_FALSE(HttpController::_verifyServerResponse(server, response));
    response.statusCode = 200;
    response.body.reset();
    EXPECT_FALSE(HttpController::_verifyServerResponse(server, response));
}
