/*
 * Checks how a ServerResponse judges a server's answer and how an ErrorMessage is built from that
 * judgement. An answer is filled in steps: status and body are set, fillBodyMap parses the body,
 * and isOk then goes through its rules and returns at the first one that decides. isOk is not a
 * pure query: on failure it can store an error message, which also renews the id and supplies a
 * status if there was none. The order of calls therefore matters, since a second isOk or a late
 * read of errorMessage sees what the earlier call left behind. Log output is captured and compared
 * as whole lines, colour codes included.
 */
#include "core/protocol/server_response.h"
#include "core/objects/error_message.h"
#include "core/utils/log.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

#include <optional>
#include "support/log_capture.h"

namespace {

// Builds the complete raw log line, since the tests compare captured lines byte for byte. The
// escape sequences at both ends switch the terminal colour on and off and belong to the expected
// text.
QByteArray warning(const char* text) {
    return QByteArray("\x1b[95mServerResponse [WARNING]:  ") + text + "\x1b[0m";
}

// An answer as the transport leaves it: status, raw text and, for a 2xx
// status, its parsed map.
ServerResponse answer(std::optional<int> status, std::optional<QString> body) {
    ServerResponse response;
    // A known starting id, so that a test can tell whether a later call replaced it.
    response.id = QStringLiteral("initial");
    response.statusCode = status;
    response.body = body;
    // Integer division groups the statuses: 204 / 100 is 2 and gets a map, 500 / 100 is 5 and does
    // not. The two optionals are tested first because the status is dereferenced here. A body that
    // cannot be read would leave this helper with status 999 instead of the one passed in.
    if (body && status && *status / 100 == 2) {
        response.fillBodyMap(body);
    }
    return response;
}

}  // namespace

// Each row name starts with the number of the rule that should decide, so the rows follow the
// order in which isOk applies its rules. A row has to satisfy the rules before its own, otherwise
// an earlier one would answer for it.
TEST(ServerResponse, IsOkAppliesTheFirstMatchingRule) {
    struct Case {
        const char* name;
        ServerResponse response;
        bool ok;
        std::optional<QString> error;  // none: no error message afterwards
        QByteArray warning;            // empty: nothing logged
    };
    // Status, body and map are all fine here, so only the mark can make the check fail. The
    // message is set beforehand, and isOk has to leave it in place and log nothing.
    ServerResponse signatureFailed = answer(200, QStringLiteral("Message-Type: x"));
    signatureFailed.signatureFailed = true;
    signatureFailed.setErrorMessage(QStringLiteral("Die Signatur des Servers ist ungültig"));
    // Takes the map away after parsing, which gives a 200 answer with a body but no map, a state
    // that answer() does not produce with readable text.
    ServerResponse noBodyMap = answer(200, QStringLiteral("Message-Type: x"));
    noBodyMap.bodyMap.reset();

    const QString rejection = QStringLiteral(
        "Message-Type: rejection-notice\nRejection-Code: 7\nRejection-Reason: Unknown event\n");
    // The rows are not const because isOk changes the response it judges. Three of them are easy
    // to misread: 204 is refused although its body was parsed, an answer without Message-Type
    // passes although it logs a warning, and a failure notice without a description shows the word
    // null in its place.
    Case cases[] = {
        {"0 signature failure mark",
         signatureFailed,
         false,
         QStringLiteral("[ERROR]: Die Signatur des Servers ist ungültig"),
         {}},
        {"1 no status", answer(std::nullopt, std::nullopt), false,
         QStringLiteral("[ERROR]: statusCode is Null!"),
         warning("ServerResponse.isOk() - statusCode is Null! - loc:L")},
        {"2 status 500", answer(500, QStringLiteral("oops")), false,
         QStringLiteral("[ERROR]: statusCode is: 500!"),
         warning("ServerResponse.isOk() - statusCode is: 500! - loc:L")},
        {"2 status 204 is not usable", answer(204, QStringLiteral("Message-Type: x")), false,
         QStringLiteral("[ERROR]: statusCode is: 204!"),
         warning("ServerResponse.isOk() - statusCode is: 204! - loc:L")},
        {"3 no body", answer(200, std::nullopt), false, QStringLiteral("[ERROR]: body is Null!"),
         warning("ServerResponse.isOk() - body is Null! - loc:L")},
        {"4 no body map", noBodyMap, false, QStringLiteral("[ERROR]: bodyMap is Null!"),
         warning("ServerResponse.isOk() - bodyMap is Null! - loc:L")},
        {"5 no message type", answer(200, QStringLiteral("Events: []")), true, std::nullopt,
         warning("No Message-Type found... - loc:L")},
        {"6 rejection notice", answer(200, rejection), false,
         QStringLiteral("[ERROR]: Server response: Unknown event (7)"),
         warning("Rejection-Reason: Unknown event (7)")},
        {"7 failure notice",
         answer(200,
                QStringLiteral("Message-Type: failure-notice\nFailure-Description: database down")),
         false, QStringLiteral("[ERROR]: ServerResponse: Failure-Description: database down"),
         warning("ServerResponse: .isOk() - Message-Type: 'failure-notice' found! - "
                 "Description: database down - loc:L")},
        {"7 failure notice without description",
         answer(200, QStringLiteral("Message-Type: failure-notice")), false,
         QStringLiteral("[ERROR]: ServerResponse: Failure-Description: null"),
         warning("ServerResponse: .isOk() - Message-Type: 'failure-notice' found! - "
                 "Description: null - loc:L")},
        {"8 any other message",
         answer(200, QStringLiteral("Message-Type: server-details")),
         true,
         std::nullopt,
         {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read after the row is built, so the id that setErrorMessage gave the signature row
        // counts as its starting value.
        const QString idBefore = c.response.id;
        // Created anew in each pass, so the lines of one row cannot count for the next.
        LogCapture capture;
        // Has to run before the checks below, which look at the message, the log and the id it
        // leaves behind.
        EXPECT_EQ(c.response.isOk(QStringLiteral("L")), c.ok);
        EXPECT_EQ(c.response.errorMessage(), c.error);
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(capture.rawLines.isEmpty()) << capture.rawLines.join('\n').toStdString();
        } else {
            EXPECT_EQ(capture.rawLines, QByteArrayList{c.warning});
        }
        // A failure that sets its message marks the answer as new for the error bar.
        const bool messageSet = !c.ok && c.warning.size() > 0;
        // Both conditions are needed. The signature row fails but logs nothing, and the row
        // without Message-Type logs but passes; both keep their id. The status 500 row fails and
        // logs, so its id must differ.
        EXPECT_EQ(c.response.id != idBefore, messageSet);
    }
}

// The first check finds no status and stores an error message, and storing one fills the missing
// status with 400. The second check then gets past the rule for a missing status and fails on the
// value 400 instead, so the message differs between the two calls.
TEST(ServerResponse, AnswerWithoutStatusReadsAs400OnTheNextCheck) {
    ServerResponse response;
    EXPECT_FALSE(response.isOk(QStringLiteral("a")));
    EXPECT_EQ(response.statusCode, 400);
    EXPECT_FALSE(response.isOk(QStringLiteral("b")));
    EXPECT_EQ(response.errorMessage(), QStringLiteral("[ERROR]: statusCode is: 400!"));
}

TEST(ServerResponse, ListAnswerIsStoredUnderListAndUsable) {
    // The body is a YAML list at its top level. fillBodyMap wraps it in a map under the key
    // "list", so code that expects a map can still work with it.
    ServerResponse response = answer(200, QStringLiteral("- a\n- b\n"));
    ASSERT_TRUE(response.bodyMap);
    EXPECT_EQ(*response.bodyMap, Value::parse(R"({"list": ["a", "b"]})"));
    LogCapture capture;
    EXPECT_TRUE(response.isOk(QStringLiteral("L")));
    // A wrapped list has no Message-Type, so it passes with a warning, just like a map without
    // that key.
    EXPECT_EQ(capture.rawLines, QByteArrayList{warning("No Message-Type found... - loc:L")});
    EXPECT_FALSE(response.errorMessage());
}

// A body that cannot be used turns status 200 into 999 and stores a conversion error. isOk then
// fails on the status.
TEST(ServerResponse, UnreadableAnswersGetStatus999) {
    struct Case {
        const char* name;
        std::optional<QString> body;
        // Empty where the wording is not fixed: every string contains the empty one, so such a row
        // checks the beginning of the message alone.
        QString errorPart;
        // True for the Public-Key row: the text did parse, so the map is returned although the
        // answer is marked as failed.
        bool keepsMap;
    };
    const Case cases[] = {
        {"plain words", QStringLiteral("just text"),
         QStringLiteral("Wrong Server Response, ist weder Liste noch Map"), false},
        {"broken YAML", QStringLiteral("a: [1, 2"), QString(), false},
        {"no body", std::nullopt, QString(), false},
        {"Public-Key that is not text", QStringLiteral("Public-Key:\n  - a\n"),
         QStringLiteral("Public-Key"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerResponse response;
        response.statusCode = 200;
        response.body = c.body;
        EXPECT_EQ(response.fillBodyMap(c.body).has_value(), c.keepsMap);
        EXPECT_EQ(response.statusCode, 999);
        // A missing message becomes an empty text, which fails the checks below with readable
        // output instead of dereferencing an empty optional.
        const QString error = response.errorMessage().value_or(QString());
        EXPECT_TRUE(error.startsWith(
            QStringLiteral("[ERROR]: Could not convert server's YAML message:\n ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.errorPart)) << error.toStdString();
        // isOk replaces the conversion error with the shorter status message, so the detailed text
        // has to be read before this call.
        EXPECT_FALSE(response.isOk(QStringLiteral("L")));
        EXPECT_EQ(response.errorMessage(), QStringLiteral("[ERROR]: statusCode is: 999!"));
    }
}

// The second body has the key with no value, which YAML reads as null. That counts as no key and
// keeps status 200, unlike the list in the test above, which leads to 999.
TEST(ServerResponse, PublicKeyMayBeTextOrNone) {
    for (const char* body : {"Public-Key: abc\n", "Public-Key:\n"}) {
        ServerResponse response = answer(200, QString::fromUtf8(body));
        EXPECT_EQ(response.statusCode, 200) << body;
        EXPECT_FALSE(response.errorMessage()) << body;
    }
}

TEST(ServerResponse, RejectionNoticeBecomesTheErrorBarText) {
    ServerResponse response = answer(
        200,
        QStringLiteral(
            "Message-Type: rejection-notice\nRejection-Code: 7\nRejection-Reason: Unknown event"));
    // The check comes first because the ErrorMessage below is built from the response as isOk
    // leaves it.
    EXPECT_FALSE(response.isOk(QStringLiteral("L")));
    EXPECT_EQ(response.rejectionCode, 7);
    EXPECT_EQ(response.rejectionReason, QStringLiteral("Unknown event"));

    const ErrorMessage message(response);
    // The error bar has its own wording, "Unknown event (Code: 7)", while errorMessage() of the
    // same kind of answer reads "[ERROR]: Server response: Unknown event (7)".
    EXPECT_EQ(message.text, QStringLiteral("Unknown event (Code: 7)"));
    EXPECT_EQ(message.code, 7);
    EXPECT_EQ(message.reason, QStringLiteral("Unknown event"));
    EXPECT_EQ(message.body, *response.body);
}

// Without a rejection there is no separate reason, so text and reason both carry the stored error
// with its prefix, and the code is 0.
TEST(ServerResponse, ErrorMessageOfOtherFailuresShowsTheErrorItself) {
    ServerResponse failed = answer(500, QStringLiteral("oops"));
    EXPECT_FALSE(failed.isOk(QStringLiteral("L")));
    const ErrorMessage message(failed);
    EXPECT_EQ(message.text, QStringLiteral("[ERROR]: statusCode is: 500!"));
    EXPECT_EQ(message.reason, message.text);
    EXPECT_EQ(message.code, 0);
    EXPECT_EQ(message.body, QStringLiteral("oops"));

    // The braces matter: with ServerResponse() in their place the line would declare a function. A
    // fresh response has neither error nor body, and the message then has empty texts.
    const ErrorMessage none(ServerResponse{});
    EXPECT_EQ(none.text, QString());
    EXPECT_EQ(none.reason, QString());
    EXPECT_EQ(none.body, QString());
}

// Servers that send the code or reason in another type must not break the
// check: the notice still fails, with what can be read of it.
TEST(ServerResponse, RejectionFieldsOfOtherTypesAreReadRobustly) {
    struct Case {
        const char* fields;
        int code;
        QString reason;
    };
    // The code is taken when it is a whole number, also as quoted text or as 3.0. Otherwise it
    // becomes 0, as for 3.5, a word, a list, nothing at all, or 99999999999, which does not fit
    // into 32 bits. A reason that is not text is written out as text: 42 becomes "42" and a map
    // becomes compact JSON.
    const Case cases[] = {
        {"Rejection-Code: \"12\"\nRejection-Reason: Bad", 12, QStringLiteral("Bad")},
        {"Rejection-Code: 3.0\nRejection-Reason: Bad", 3, QStringLiteral("Bad")},
        {"Rejection-Code: 3.5\nRejection-Reason: Bad", 0, QStringLiteral("Bad")},
        {"Rejection-Code: seven\nRejection-Reason: Bad", 0, QStringLiteral("Bad")},
        {"Rejection-Code: 99999999999\nRejection-Reason: Bad", 0, QStringLiteral("Bad")},
        {"Rejection-Code: [1]\nRejection-Reason: 42", 0, QStringLiteral("42")},
        {"Rejection-Code:\nRejection-Reason:", 0, QString()},
        {"Rejection-Reason: {a: 1}", 0, QStringLiteral(R"({"a":1})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        ServerResponse response = answer(
            200, QStringLiteral("Message-Type: rejection-notice\n") + QString::fromUtf8(c.fields));
        EXPECT_FALSE(response.isOk(QStringLiteral("L")));
        EXPECT_EQ(response.rejectionCode, c.code);
        EXPECT_EQ(response.rejectionReason, c.reason);
        // The reason is filled in first and the code second, so the reason of a new row must not
        // contain a place marker such as %2 itself.
        EXPECT_EQ(response.errorMessage(),
                  QStringLiteral("[ERROR]: Server response: %1 (%2)").arg(c.reason).arg(c.code));
    }
}

// Setting no message on a fresh response leaves it without status and message. Setting a text adds
// the prefix, renews the id each time and fills in 400 where no status is known; a status already
// there, such as 503, stays.
TEST(ServerResponse, ErrorMessageSetter) {
    ServerResponse response;
    EXPECT_FALSE(response.errorMessage());

    response.setErrorMessage(std::nullopt);
    EXPECT_FALSE(response.statusCode);
    EXPECT_FALSE(response.errorMessage());

    response.setErrorMessage(QStringLiteral("first"));
    // A copy, because the next call overwrites the id.
    const QString firstId = response.id;
    response.setErrorMessage(QStringLiteral("second"));
    EXPECT_FALSE(firstId.isEmpty());
    EXPECT_NE(response.id, firstId);
    EXPECT_EQ(response.statusCode, 400);
    EXPECT_EQ(response.errorMessage(), QStringLiteral("[ERROR]: second"));

    ServerResponse withStatus;
    withStatus.statusCode = 503;
    withStatus.setErrorMessage(QStringLiteral("x"));
    EXPECT_EQ(withStatus.statusCode, 503);
}

TEST(ServerResponse, BusyResponseOfAScreen) {
    // Two calls, to show that each busy response gets an id of its own. It carries neither a
    // status nor an error, so the busy flag is what sets it apart.
    const ServerResponse a = ServerResponse::busyResponse();
    const ServerResponse b = ServerResponse::busyResponse();
    EXPECT_TRUE(a.busy);
    EXPECT_EQ(a.id.size(), 36);
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.statusCode);
    EXPECT_FALSE(a.errorMessage());
}
