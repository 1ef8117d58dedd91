// The update check against the demo server's update index: the revision
// comparison as the index changes, and every way the index can fail to give
// an answer, each ending in "no update" and an error line.

#include "core/services/check_for_update.h"

#include "core/net/file_read.h"
#include "support/demo_server.h"
#include "support/log_capture.h"
#include "support/print_qstring.h"
#include "support/scoped_env.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace {

// Runs the check as the client does, steered from outside by three things: the application
// version, two environment variables and the index that the demo server publishes. The version
// belongs to the whole process, so it is saved before each test and put back after it.
class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        installedBefore_ = QCoreApplication::applicationVersion();
    }
    void TearDown() override { QCoreApplication::setApplicationVersion(installedBefore_); }

    // Has to stay the first member: the initialisers of the two variables below ask it for its CA
    // file and address, and members are built in the order of their declaration.
    DemoServer demo;
    ScopedEnv caFile{"TRELVO_CA_FILE", demo.caFile().toUtf8()};
    ScopedEnv updateUrl{"TRELVO_UPDATE_URL", demo.updateUrl().toUtf8()};

private:
    QString installedBefore_;
};

TEST_F(UpdateCheck, ComparesTheInstalledRevisionWithTheIndex) {
    // The numbers are compared as numbers, from the left: 1.4.10 is newer than 1.4.9, though it
    // sorts before it as text, and 2.0.0 beats 1.9.12 by its first number. With equal numbers the
    // suffix decides: 1.4.2d is older than 1.4.2r, while 1.4.2 without a suffix counts as equal to
    // 1.4.2r. A version of two numbers on either side means no update, even where the rest would
    // look newer.
    const struct {
        const char* installed;
        const char* available;
        bool newer;
        const char* log;  // a line that must be logged
    } cases[] = {
        {"1.4.2", "1.4.3r", true, "isNewRev-> currentVersion: 1.4.2; latestVersion: 1.4.3"},
        {"1.4.2d", "1.4.2r", true, "isNewRev-> currentVersion: 1.4.2; latestVersion: 1.4.2"},
        {"1.4.2r", "1.4.2r", false, "isNewRev->"},
        {"1.4.2", "1.4.2r", false, "isNewRev->"},
        {"1.4.10", "1.4.9r", false, "isNewRev-> currentVersion: 1.4.10; latestVersion: 1.4.9"},
        {"2.0.0", "1.9.12r", false, "isNewRev->"},
        {"1.4.2", "1.4", false, "check: not a version of three numbers: \"1.4\""},
        {"1.4", "1.4.3r", false, "check: not a version of three numbers: \"1.4\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " against " + c.available);
        QCoreApplication::setApplicationVersion(QString::fromUtf8(c.installed));
        ASSERT_TRUE(demo.publishUpdate(QString::fromUtf8(c.available)));
        // A new capture for each case, so that a line logged by an earlier one can't satisfy the
        // expectations below.
        LogCapture log;
        // The check is a coroutine; `waitFor` keeps the event loop running until it has finished,
        // which the network answer needs.
        EXPECT_EQ(QCoro::waitFor(CheckForUpdate::check()), c.newer);
        EXPECT_TRUE(
            log.contains(QStringLiteral("check; App-Revision: ") + QString::fromUtf8(c.available)))
            << log.all().toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.log))) << log.all().toStdString();
    }
    // Seen from the server's side: the request named its platform in the query.
    EXPECT_TRUE(demo.log().contains(QStringLiteral("/revision/index.yaml.php?appClient=linux")));
}

TEST_F(UpdateCheck, AnIndexThatCannotBeHadMeansNoUpdate) {
    QCoreApplication::setApplicationVersion(QStringLiteral("0.0.1"));  // anything is newer
    // The index fails in two ways: the right address gives a bad answer by an injected fault, or
    // the address itself leads nowhere. A refused connection is logged with 500 as well, though no
    // server sent that status.
    const struct {
        const char* name;
        const char* fault;      // for the next request of the index
        QString updateBaseUrl;  // instead of the demo server's
        const char* log;
    } cases[] = {
        {"not YAML", "not-yaml", {}, "check: Wrong Server Response, ist weder Liste noch Map"},
        {"server error", "http-500", {}, "check; onError: 500: Internal Server Error"},
        {"no index there", nullptr, demo.baseUrl() + QStringLiteral("/nothing/"),
         "check; onError: 404: Not found"},
        {"nobody listening", nullptr, QStringLiteral("https://127.0.0.1:1/"),
         "check; onError: 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault != nullptr) {
            // Limited to the path of the index, so that no other request uses up the fault.
            ASSERT_TRUE(demo.injectFault(
                {.kind = QString::fromUtf8(c.fault), .path = QStringLiteral("/revision")}));
        }
        // Covers the fixture's variable for this one case. Cases without an address of their own
        // set the demo server's again.
        ScopedEnv base("TRELVO_UPDATE_URL",
                       (c.updateBaseUrl.isEmpty() ? demo.updateUrl() : c.updateBaseUrl).toUtf8());
        LogCapture log;
        EXPECT_FALSE(QCoro::waitFor(CheckForUpdate::check()));
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.log))) << log.all().toStdString();
        // A comparison that finds nothing newer would return false too; the absence of its log
        // line shows that the check ended before comparing.
        EXPECT_FALSE(log.contains(QStringLiteral("isNewRev->")));
    }
}

TEST_F(UpdateCheck, FileReadReportsStatusAndBodyOrTheMissingAnswer) {
    LogCapture errorPage;
    FileRead::Outcome missing =
        QCoro::waitFor(FileRead::download(demo.baseUrl() + QStringLiteral("/nothing")));
    EXPECT_EQ(missing.status, 404);
    // Nine characters and a line break: the 10 characters, with the first break at index 9, that
    // the log line below describes.
    EXPECT_EQ(missing.text, QStringLiteral("Not found\n"));
    // The error page is described in the log, not copied into it.
    EXPECT_TRUE(errorPage.contains(
        QStringLiteral("HttpError: [text of 10 characters, first line break at 9]")))
        << errorPage.all().toStdString();
    EXPECT_FALSE(errorPage.contains(QStringLiteral("Not found")));

    // A server that never answers is given up after the time limit, which
    // the update check leaves at that of any GET.
    EXPECT_EQ(FileRead::defaultTimeout, std::chrono::seconds(10));
    ASSERT_TRUE(
        demo.injectFault({.kind = QStringLiteral("silent"), .path = QStringLiteral("/revision")}));
    LogCapture log;
    FileRead::Outcome silent = QCoro::waitFor(FileRead::download(
        demo.updateUrl() + QStringLiteral("revision/index.yaml.php"), std::chrono::seconds(1)));
    // With no HTTP answer there is no status to report: a fixed value takes its place, and the
    // text holds the error instead of a body.
    EXPECT_EQ(silent.status, FileRead::noAnswerStatus);
    EXPECT_TRUE(silent.text.contains(QStringLiteral("timed out"))) << silent.text.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("HttpError: "))) << log.all().toStdString();
}

TEST(UpdateIndex, NeedsATextRevision) {
    // Only the revision is required, and it must be text: the number 1.5 is refused, not
    // converted. Blanks around it are dropped, so " 1.2.3r " reads as 1.2.3r.
    const struct {
        const char* name;
        Value map;
        bool readable;
    } cases[] = {
        {"complete",
         Value{{"App-Revision", "1.2.3r"}, {"App-Filename", "c.tgz"}, {"App-Dir", "/d"}}, true},
        {"revision only", Value{{"App-Revision", " 1.2.3r "}}, true},
        {"no revision", Value{{"App-Filename", "c.tgz"}}, false},
        {"revision a number", Value{{"App-Revision", 1.5}}, false},
        {"not a map", Value::array({"1.2.3r"}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<AppUpdate> read = AppUpdate::fromMap(c.map);
        ASSERT_EQ(read.ok(), c.readable) << read.error().toStdString();
        // A refused map leaves no value to look at.
        if (read) {
            EXPECT_EQ(read->appRevision, QStringLiteral("1.2.3r"));
        }
    }
    // With either side missing the answer is a plain false and not an error, even against a
    // revision as high as 9.9.9r; the dereference relies on a value being there.
    EXPECT_FALSE(*CheckForUpdate::isNewRev(std::nullopt, AppUpdate{QStringLiteral("9.9.9r")}));
    EXPECT_FALSE(*CheckForUpdate::isNewRev(PackageInfo{}, std::nullopt));
}

}  // namespace
