// Several demo servers side by side, and the faults a test can switch on, as
// the client's HttpController meets them.

#include "core/objects/account.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/server_details_request.h"
#include "support/demo_server.h"
#include "support/scoped_env.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The codes derived from the seed, as the server printed them.
QStringList derivedCodes(const QString& listing) {
    // Matches an indented line of a code followed by a word with an @ in it, and captures the
    // code. MultilineOption lets ^ and $ match at each line rather than only at the ends of the
    // whole listing, so headings and other lines are skipped.
    static const QRegularExpression line(QStringLiteral(R"(^\s+(\S+)\s+\S+@\S+$)"),
                                         QRegularExpression::MultilineOption);
    QStringList codes;
    for (auto it = line.globalMatch(listing); it.hasNext();) {
        codes.append(it.next().captured(1));
    }
    return codes;
}

TEST(DemoServerInstances, TwoServersOnFreePortsWorkSideBySide) {
    DemoServer first;
    ASSERT_TRUE(first.isRunning()) << first.startError().toStdString();
    // The second server is given the first one's state folder as an option. The loop below then
    // reaches both servers although TRELVO_CA_FILE names only the first one's CA file.
    DemoServer second(DemoServer::Options{{}, first.stateDir()});
    ASSERT_TRUE(second.isRunning()) << second.startError().toStdString();
    EXPECT_NE(first.port(), second.port());

    const ScopedEnv ca("TRELVO_CA_FILE", first.caFile().toUtf8());
    QStringList keys;
    for (const DemoServer* demo : {&first, &second}) {
        // The peer brings the server's address and its public keys, so each answer is checked
        // against the keys of the server that was asked.
        const auto peer = demo->peer(QStringLiteral("alpha"));
        ASSERT_TRUE(peer);
        ServerResponse details = QCoro::waitFor(
            HttpController().serverRequest(serverDetailsRequest(), nullptr, peer->server));
        EXPECT_TRUE(details.isOk(QStringLiteral("test")));
        keys.append(peer->publicKeysConcat);
    }
    EXPECT_NE(keys[0], keys[1]);  // each state folder has keys of its own

    // The codes derived from the seed are the same on every start; the ones
    // made at start are not.
    const QStringList derived = derivedCodes(first.codeListing());
    // The lower bound keeps the next comparison meaningful: two empty lists would be equal as
    // well.
    EXPECT_GE(derived.size(), 20);
    EXPECT_EQ(derived, derivedCodes(second.codeListing()));
    // The whole listings differ although their derived codes agree, because they also hold the
    // codes made at start.
    EXPECT_NE(first.codeListing(), second.codeListing());

    // The client settings it wrote point at it.
    QFile list(first.serverListFile());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().contains(first.serverListUrl().toUtf8()));
}

// gtest builds a new fixture for each test, so a fault left over from one test cannot reach
// another.
class DemoServerFaults : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use peer_ without
    // checking it again.
    void SetUp() override {
        ASSERT_TRUE(demo_.isRunning()) << demo_.startError().toStdString();
        auto peer = demo_.peer(QStringLiteral("alpha"));
        ASSERT_TRUE(peer);
        peer_ = *peer;
        account_->userId = QStringLiteral("faulty");
        account_->keyPairEd = MyEcCrypt::createKeyPairEd();
        account_->keyPairX = MyEcCrypt::createKeyPairX();
    }

    // A signed request that the server answers with data.
    ServerResponse request(std::chrono::milliseconds timeout = HttpController::kTimeout) {
        // The kind of message and the address match the fault set in the first test, which is
        // limited to "/alpha" and voting-details-request; a different message here would pass that
        // fault by.
        const Value details{{"Message-Type", "voting-details-request"},
                            {"Event-Id", "verein/mv2025"},
                            {"Voting-Id", "satzung"}};
        return QCoro::waitFor(HttpController(timeout).serverRequestSigned(
            account_, details, peer_.server, QStringLiteral("test")));
    }
    // The order of the conditions matters: bodyMap is followed only after isOk() has accepted the
    // answer.
    static bool ordinary(ServerResponse response) {
        return response.isOk(QStringLiteral("test")) && !response.signatureFailed &&
               response.bodyMap->contains("Voting-Data");
    }
    // Runs an event loop instead of sleeping, so network events of this process are still handled
    // while the time passes.
    static void wait(std::chrono::milliseconds time) {
        QEventLoop loop;
        QTimer::singleShot(time, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Must stay above ca_, whose initialiser asks this server for its CA file. Members are
    // destroyed in reverse, so the variable is restored before the server ends.
    DemoServer demo_;
    ScopedEnv ca_{"TRELVO_CA_FILE", demo_.caFile().toUtf8()};
    DemoServer::Peer peer_;
    std::shared_ptr<Account> account_ = std::make_shared<Account>();
};

TEST_F(DemoServerFaults, EachFaultReachesTheClientOnceAsItShould) {
    // `error` is null where the fault shows in signatureFailed as well as in the message; the loop
    // then takes its other branch.
    const struct {
        const char* kind;
        int statusCode;
        const char* error;
    } cases[] = {
        {"http-500", 500, "[ERROR]: statusCode is: 500!"},
        {"not-yaml", 999, "[ERROR]: statusCode is: 999!"},
        {"failure-notice", 200,
         "[ERROR]: ServerResponse: Failure-Description: Der Demo-Server hat absichtlich versagt "
         "(fault injection)"},
        {"bad-signature", 200, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(demo_.injectFault({QLatin1String(c.kind), QStringLiteral("/alpha"),
                                       QStringLiteral("voting-details-request")}));
        ServerResponse faulty = request();
        // bad-signature arrives with status 200 and must still not be ok, so the status alone
        // never proves an answer good.
        EXPECT_EQ(faulty.statusCode, c.statusCode);
        EXPECT_FALSE(faulty.isOk(QStringLiteral("test")));
        if (c.error != nullptr) {
            EXPECT_EQ(faulty.errorMessage(), QString::fromUtf8(c.error));
        } else {
            EXPECT_TRUE(faulty.signatureFailed);
            EXPECT_EQ(faulty.errorMessage(),
                      QStringLiteral("[ERROR]: ") + HttpController::kSignatureInvalid);
        }
        // One request only: the next one gets the ordinary answer.
        EXPECT_TRUE(ordinary(request()));
    }
}

TEST_F(DemoServerFaults, DelayedOrMissingAnswersRunIntoTheTimeOut) {
    for (const char* kind : {"delay", "silent"}) {
        SCOPED_TRACE(kind);
        // The 3000 is the delay in milliseconds, well beyond the time-out of one second used for
        // the next request.
        ASSERT_TRUE(demo_.injectFault({QLatin1String(kind), {}, {}, 1, 3000}));
        ServerResponse late = request(1s);
        // A timed-out request may have no status at all or one other than 200, and both are
        // accepted here.
        EXPECT_FALSE(late.statusCode.has_value() && *late.statusCode == 200);
        EXPECT_FALSE(late.isOk(QStringLiteral("test")));
        // Sent at once, while the late answer may still be pending on the server: one held-up
        // client must not block the next.
        EXPECT_TRUE(ordinary(request()));
    }
    // A delay within the time-out is only a delay.
    ASSERT_TRUE(demo_.injectFault({QStringLiteral("delay"), {}, {}, 1, 500}));
    // 500 ms of delay against 5 s of time-out: the answer comes late but whole, signature and data
    // included.
    EXPECT_TRUE(ordinary(request(5s)));
    // Waits as long as the longest delay set above, so the late answers fall due before the log is
    // searched for the dropped ones.
    wait(3s);  // the late answers whose clients left are dropped without harm
    EXPECT_TRUE(ordinary(request()));
    EXPECT_TRUE(demo_.log().contains(QStringLiteral("dropped: the client left")));
}

}  // namespace
