// The client against a hostile server: answers nested a hundred thousand
// levels deep, lists of a hundred thousand entries, the wrong type in every
// field, bodies over the size limit, foreign and doubled signatures, and
// addresses that are not https://. Each ends in a clear error, none in a crash.

#include "core/net/file_read.h"
#include "core/net/http_provider.h"
#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/protocol/http_controller.h"
#include "support/demo_server.h"
#include "support/log_capture.h"
#include "support/print_qstring.h"
#include "support/scoped_env.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

const QString kBeta = QStringLiteral("beta");
const QString kTooLarge = QStringLiteral("[ERROR]: Antwort zu groß (über 16 MiB)");

class HostileServer : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        account->userId = QStringLiteral("hostile");
        account->keyPairEd = MyEcCrypt::createKeyPairEd();
        account->keyPairX = MyEcCrypt::createKeyPairX();
    }

    // Beta with its details read, as the client knows a server before it asks
    // for groups or events.
    std::shared_ptr<ApiServer> knownServer() const {
        auto server = std::make_shared<ApiServer>(demo.serverUrl(kBeta));
        ServerResponse details = QCoro::waitFor(server->requestServerDetails(nullptr));
        EXPECT_TRUE(details.isOk(QStringLiteral("test")))
            << details.errorMessage().value_or(QString()).toStdString();
        EXPECT_FALSE(server->groups.empty());
        return server;
    }

    DemoServer demo;
    ScopedEnv ca{"TRELVO_CA_FILE", demo.caFile().toUtf8()};
    std::shared_ptr<Account> account = std::make_shared<Account>();
};

// The client calls that read a voting server's answers, each with the
// message type of the request that meets the fault.
struct Call {
    const char* name;
    std::function<ServerResponse(HostileServer&)> run;
    QString messageType;
};

const Call kDetails{"signed server details",
                    [](HostileServer& test) {
                        auto server = std::make_shared<ApiServer>(test.demo.serverUrl(kBeta));
                        return QCoro::waitFor(server->requestServerDetails(test.account));
                    },
                    QStringLiteral("server-details-request")};
const Call kGroups{"group list",
                   [](HostileServer& test) {
                       const auto server = test.knownServer();
                       return QCoro::waitFor(server->sGroupListRequest(nullptr));
                   },
                   QStringLiteral("group-list-request")};
const Call kEvents{
    "event list",
    [](HostileServer& test) {
        const auto server = test.knownServer();
        return QCoro::waitFor(server->eventsByGroup(nullptr, server->groups.front(), true));
    },
    QStringLiteral("event-list-request")};

TEST_F(HostileServer, EveryHostileAnswerEndsInAClearError) {
    const QString deep = QStringLiteral("nests deeper than 1000 levels");
    const QString longList = QStringLiteral("holds more than 10000 entries");
    const QString twice = QStringLiteral("the map key 'Signature' appears twice");
    const struct {
        const char* kind;
        const Call& call;
        // Found in the error message or, for answers that are not readable
        // at all (status 999), in the log.
        QString cause;
    } cases[] = {
        {"deep-nesting", kDetails, deep},
        {"deep-nesting", kGroups, deep},
        {"deep-nesting", kEvents, deep},
        {"long-list", kDetails, longList},
        {"long-list", kGroups, longList},
        {"wrong-types", kDetails, QStringLiteral("Public-Key is not a text")},
        {"wrong-types", kGroups, QStringLiteral("[ERROR]: Groups is not a list")},
        {"wrong-types", kEvents, QStringLiteral("[ERROR]: Events is not a list")},
        {"oversize", kDetails, kTooLarge},
        {"oversize", kEvents, kTooLarge},
        {"oversize-chunked", kDetails, kTooLarge},
        {"oversize-chunked", kGroups, kTooLarge},
        {"foreign-signature", kDetails,
         QStringLiteral("[ERROR]: ") + HttpController::kSignatureInvalid},
        {"double-signature", kDetails, twice},
        {"double-signature", kGroups, twice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " on " + c.call.name);
        ASSERT_TRUE(demo.injectFault({QLatin1String(c.kind), u'/' + kBeta, c.call.messageType}));
        LogCapture log;
        ServerResponse response = c.call.run(*this);
        // Errors found in a readable answer stay beside its status 200.
        const QString error = response.errorMessage().value_or(QString());
        EXPECT_FALSE(error.isEmpty());
        if (response.statusCode == 999) {
            EXPECT_EQ(error, QStringLiteral("[ERROR]: statusCode is: 999!"));
            EXPECT_TRUE(log.contains(c.cause)) << c.cause.toStdString();
        } else {
            EXPECT_EQ(error, c.cause);
        }
        EXPECT_TRUE(demo.clearFaults());
    }
    // The client is none the worse: the next answers are read as ever.
    EXPECT_TRUE(kEvents.run(*this).isOk(QStringLiteral("test")));
}

TEST_F(HostileServer, OversizeBodiesAreCutOffAtTheLimitOfTheirSource) {
    // The update index may hold a megabyte only; the log names the cause.
    const ScopedEnv update("TRELVO_UPDATE_URL", demo.updateUrl().toUtf8());
    for (const char* kind : {"oversize", "oversize-chunked"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(demo.injectFault({QLatin1String(kind), QStringLiteral("/revision")}));
        LogCapture log;
        const FileRead::Outcome index = QCoro::waitFor(
            FileRead::download(demo.updateUrl() + QStringLiteral("revision/index.yaml.php")));
        EXPECT_FALSE(index.ok());
        EXPECT_EQ(index.text, QStringLiteral("Antwort zu groß (über 1 MiB)"));
        const QString cause = log.lines.filter(QStringLiteral("answer too large")).value(0);
        EXPECT_TRUE(cause.contains(QStringLiteral("host 127.0.0.1, limit 1048576 bytes")))
            << cause.toStdString();
        // With a length the answer is refused on its headers, in chunks by counting.
        EXPECT_EQ(cause.contains(QStringLiteral("announced length -1")),
                  QLatin1String(kind) == QLatin1String("oversize-chunked"))
            << cause.toStdString();
    }

    // The server list may be as large as a voting server's answer, not larger.
    const ScopedEnv list("TRELVO_SERVER_LIST", demo.serverListFile().toUtf8());
    EXPECT_EQ(QCoro::waitFor(ApiServer::createServerListFromAssetUrl()).size(), 2u);
    ASSERT_TRUE(demo.injectFault({QStringLiteral("oversize-chunked"), QStringLiteral("/server")}));
    LogCapture log;
    EXPECT_TRUE(QCoro::waitFor(ApiServer::createServerListFromAssetUrl()).empty());
    EXPECT_TRUE(log.contains(QStringLiteral("limit 16777216 bytes"))) << log.all().toStdString();
}

TEST_F(HostileServer, AddressesThatAreNotHttpsAreRefusedBeforeSending) {
    // A plain listener: any attempt to send would show as a connection.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QString plain = QStringLiteral("http://127.0.0.1:%1").arg(listener.serverPort());

    auto server = std::make_shared<ApiServer>(plain + QStringLiteral("/beta"));
    ServerResponse details = QCoro::waitFor(server->requestServerDetails(account));
    EXPECT_FALSE(details.isOk(QStringLiteral("test")));
    EXPECT_EQ(details.errorMessage(),
              QStringLiteral("[ERROR]: Adresse abgelehnt, nur https:// ist erlaubt: ") + plain +
                  QStringLiteral("/beta"));

    QTemporaryDir dir;
    QFile listFile(dir.filePath(QStringLiteral("server_list.json")));
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
    listFile.write("{\"URL\": \"" + plain.toUtf8() + "/server-list\"}");
    listFile.close();
    const ScopedEnv list("TRELVO_SERVER_LIST", listFile.fileName().toUtf8());
    EXPECT_TRUE(QCoro::waitFor(ApiServer::createServerListFromAssetUrl()).empty());

    for (const QString& url :
         {plain + QStringLiteral("/revision/index.yaml.php"),
          QStringLiteral("ftp://127.0.0.1:%1/index.yaml").arg(listener.serverPort())}) {
        const FileRead::Outcome index = QCoro::waitFor(FileRead::download(url, 2s));
        EXPECT_FALSE(index.ok());
        EXPECT_TRUE(index.text.startsWith(QStringLiteral("Adresse abgelehnt")))
            << index.text.toStdString();
    }

    EXPECT_FALSE(listener.waitForNewConnection(200));
    EXPECT_FALSE(listener.hasPendingConnections());
}

}  // namespace
