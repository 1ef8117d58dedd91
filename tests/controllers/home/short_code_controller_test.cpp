/*
 * Checks that a typed short code is split into lot, event and server, and that evaluating it finds
 * the server in a delivered list and asks it for the event. One HTTPS test server plays both the
 * list's source and the listed server, telling requests apart by their bodies. The fixture points
 * the program to it through environment variables and a small file that SetUp writes, so no
 * evaluation may run before SetUp. Each evaluation is driven to its end, including the server
 * details request it leaves running, before the test looks at the controller.
 */
#include "controllers/home/short_code_controller.h"

#include "core/protocol/yaml_converter.h"
#include "core/utils/log.h"
#include "support/https_test_server.h"
#include "support/scoped_env.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>
#include "support/log_capture.h"

// The text is trimmed, then the lot is what stands before the first "@" and the rest is read after
// the last one: "X7K2@mid@Demo" gives lot X7K2 and server demo, and "mid" is dropped. The server
// is lowercased, while the event keeps its case and gains a "#". Two dots, as in "a.b.c", give
// neither server nor event, but a lot before them is kept.
TEST(ShortCodeTest, ParsingTable) {
    struct Case {
        const char* text;
        const char* serverCode;
        const char* eventCode;
        const char* lotCode;
    };
    const Case cases[] = {
        {"  Demo \t", "demo", "", ""},
        {"Abc.Demo", "demo", "#Abc", ""},
        {"X7K2@Abc.Demo", "demo", "#Abc", "X7K2"},
        {"X7K2@", "", "", "X7K2"},
        {"a.b.c", "", "", ""},
        {"X7K2@a.b.c", "", "", "X7K2"},
        {"X7K2@mid@Demo", "demo", "", "X7K2"},
        {"@Demo", "demo", "", ""},
        {"Abc.", "", "#Abc", ""},
        {"", "", "", ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        const ShortCode code(QString::fromUtf8(each.text));
        // QString treats null and empty as equal, so a part that was never set matches "" in the
        // table.
        EXPECT_EQ(code.serverCode, QString::fromUtf8(each.serverCode));
        EXPECT_EQ(code.eventCode, QString::fromUtf8(each.eventCode));
        EXPECT_EQ(code.lotCode, QString::fromUtf8(each.lotCode));
    }
}

// The delivered server list names a test server, which also answers the
// server details and event details requests.
class ShortCodeEvaluation : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test works with a server
    // that does not listen or a list file that is not there.
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(folder.isValid());
        QFile file(listFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file holds only the address of the list. The list itself is what the test server
        // answers to a request without a body.
        file.write(
            QStringLiteral("{\"URL\": \"%1\"}").arg(server.url(QStringLiteral("/list"))).toUtf8());
        // Closing writes out buffered data before the controller reads the file.
        file.close();
        server.setHandler(
            [this](const HttpsTestServer::Request& request) { return answer(request); });
        wallet->walletAccount = std::make_shared<Account>();
    }

    HttpsTestServer::Reply answer(const HttpsTestServer::Request& request) const {
        if (request.body.isEmpty()) {
            const QString host = server.url(QStringLiteral("/api")).mid(8);
            // The wanted entry comes second and is spelled "DeMo", so neither taking the first
            // entry nor comparing by exact case would find "demo".
            return {200, QStringLiteral("Server-List:\n"
                                        "  - {name: \"other.example\", short_code: other}\n"
                                        "  - {name: \"%1\", short_code: DeMo, description: Demo}\n")
                             .arg(host)
                             .toUtf8()};
        }
        const Value map = YamlConverter::toMap(QString::fromUtf8(request.body));
        // The details are refused on purpose: an evaluation must succeed with the event alone,
        // whatever becomes of this side request.
        if (map["Message-Type"] == "server-details-request") {
            return {200, "Message-Type: rejection-notice\nRejection-Reason: later\n"};
        }
        // The id carries the "#" that parsing puts before the event, and keeps its capital letter.
        if (map["Event-Id"] == "#Abc") {
            return {200,
                    "Message-Type: event-details\nEvent-Data: {id: e7, name: Abc}\n"
                    "Votings: [{id: v1, status: open}]\n"};
        }
        // Reached by other event ids, such as "#Xyz" in the error cases.
        return {200,
                "Message-Type: rejection-notice\nRejection-Code: 404\n"
                "Rejection-Reason: Event not found\n"};
    }

    // Evaluates `text` and lets the server details request it started finish.
    std::optional<ErrorMessage> evaluate(ShortCodeController& controller, const QString& text) {
        controller.shortCodeTextController = text;
        auto error = QCoro::waitFor(controller.getShortCutEnvironment());
        if (controller.serverDetailsRequest) {
            (void)QCoro::waitFor(std::move(*controller.serverDetailsRequest));
            // The task was moved from, so it is removed lest the next evaluation wait for it
            // again.
            controller.serverDetailsRequest.reset();
        }
        return error;
    }

    ShortCodeController controller() {
        // The wallet is looked up at each call rather than handed over once, so a test can take it
        // away from a controller already in use.
        return ShortCodeController([this] { return currentWallet; },
                                   &ApiServer::createServerListFromAssetUrl);
    }

    // The order of these members matters: `listFile` needs `folder`, and the two environment
    // variables need `server` and `listFile`. Being destroyed in reverse, the variables go before
    // what they point to.
    HttpsTestServer server;
    QTemporaryDir folder;
    QString listFile = folder.filePath(QStringLiteral("server_list.txt"));
    ScopedEnv ca{"TRELVO_CA_FILE", server.caFile().toUtf8()};
    ScopedEnv list{"TRELVO_SERVER_LIST", listFile.toUtf8()};
    std::shared_ptr<Wallet> wallet = std::make_shared<Wallet>();
    // A second pointer to the same wallet. Resetting it simulates having no wallet while `wallet`
    // stays usable.
    std::shared_ptr<Wallet> currentWallet = wallet;
};

TEST_F(ShortCodeEvaluation, ServerAndEventOfTheCode) {
    ShortCodeController codes = controller();
    EXPECT_FALSE(codes.urlCodeSubmitAllowed());
    const auto error = evaluate(codes, QStringLiteral(" X7K2@Abc.demo "));
    EXPECT_FALSE(error.has_value()) << error->text.toStdString();
    EXPECT_TRUE(codes.urlCodeSubmitAllowed());
    EXPECT_EQ(codes.shortCode.lotCode, QStringLiteral("X7K2"));
    ASSERT_TRUE(codes.currentServer);
    EXPECT_EQ(codes.currentServer->url, server.url(QStringLiteral("/api")));
    EXPECT_TRUE(codes.currentServer->fromServerList);
    ASSERT_TRUE(codes.event);
    EXPECT_EQ(codes.event->id, QStringLiteral("e7"));
    // Counted from the one voting with status "open" in the event details answer.
    EXPECT_EQ(codes.event->votingCount.open, 1);
    // The server details request was started for the entry besides the event request.
    const auto& requests = server.requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& request) {
        return request.body.contains("server-details-request");
    }));

    // A code without event leaves no event of an earlier code behind.
    EXPECT_FALSE(evaluate(codes, QStringLiteral("DEMO")).has_value());
    EXPECT_TRUE(codes.currentServer);
    EXPECT_FALSE(codes.event);
}

TEST_F(ShortCodeEvaluation, TheProfilesOwnEntryForTheServerIsUsed) {
    auto known = std::make_shared<ApiServer>(server.url(QStringLiteral("/api")));
    wallet->servers.push_back(known);
    ShortCodeController codes = controller();
    EXPECT_FALSE(evaluate(codes, QStringLiteral("demo")).has_value());
    // Compares pointers, so a new entry with the same address would not pass.
    EXPECT_EQ(codes.currentServer, known);
}

// The rows fail at successive stages: no server in the code, a server not in the list, and a
// rejection by the server found.
TEST_F(ShortCodeEvaluation, Errors) {
    struct Case {
        const char* text;
        const char* error;
        const char* log;
    };
    const Case cases[] = {
        {"X7K2@", "[ERROR]: Invalid Shortcode",
         "getShortCutEnvironment: serverCode==null => return"},
        {"a.b.c", "[ERROR]: Invalid Shortcode",
         "getShortCutEnvironment: serverCode==null => return"},
        {"Abc.nowhere", "[ERROR]: Invalid Shortcode. Could not determine Server",
         "getShortCutEnvironment: currentServer==null => return"},
        // The server's rejection, as every answer shows it.
        {"Xyz.demo", "Event not found (Code: 404)", "Rejection-Reason: Event not found (404)"},
    };
    ShortCodeController codes = controller();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        // What a successful code found before must not survive a failed one.
        ASSERT_FALSE(evaluate(codes, QStringLiteral("Abc.demo")).has_value());
        // Created only after the successful evaluation, so that the log lines looked for belong to
        // the failing one.
        LogCapture log;
        const auto error = evaluate(codes, QString::fromUtf8(each.text));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->text, QString::fromUtf8(each.error));
        EXPECT_TRUE(codes.response.errorMessage().has_value());
        EXPECT_TRUE(log.contains(QString::fromUtf8(each.log)));
        EXPECT_FALSE(codes.event);
    }

    // The controller is the same as above; its lookup now returns null, which must end the
    // evaluation with an error even for a valid code.
    currentWallet.reset();
    const auto locked = evaluate(codes, QStringLiteral("demo"));
    ASSERT_TRUE(locked.has_value());
    EXPECT_EQ(locked->text, QStringLiteral("[ERROR]: Wallet not encrypted"));
}
