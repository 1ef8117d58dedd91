// The client's peak memory while a server sends answers far beyond the size
// limit: the answer is cut off as it arrives, so the peak stays near the limit
// whatever the server sends. A program of its own, so that no other test has
// raised the peak before.

#include "core/objects/api_server.h"
#include "support/demo_server.h"
#include "support/print_qstring.h"
#include "support/scoped_env.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <iostream>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// The process's peak resident memory so far, in MiB.
double peakMiB() {
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // KiB on Linux
#else
    return 0;
#endif
}

TEST(HostileServerMemory, AnswersBeyondTheLimitKeepThePeakBounded) {
#if !defined(Q_OS_LINUX) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "peak memory is read the Linux way, and without the address "
                    "sanitizer's quarantine";
#endif
    DemoServer demo;
    ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
    const ScopedEnv ca("TRELVO_CA_FILE", demo.caFile().toUtf8());
    const QString beta = QStringLiteral("beta");

    // One ordinary exchange first: TLS and the network thread are set up.
    auto server = std::make_shared<ApiServer>(demo.serverUrl(beta));
    ASSERT_TRUE(QCoro::waitFor(server->requestServerDetails(nullptr)).isOk(QStringLiteral("test")));
    const double before = peakMiB();

    // Each answer is 32 MiB, twice the limit of 16 MiB. Read whole and parsed,
    // one took at least five times that: the body, its UTF-16 text, the UTF-8
    // copy for the parser, the parsed text and the value's copy.
    for (const char* kind : {"oversize", "oversize-chunked", "oversize", "oversize-chunked"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(demo.injectFault(
            {QLatin1String(kind), u'/' + beta, QStringLiteral("server-details-request")}));
        const ServerResponse answer = QCoro::waitFor(server->requestServerDetails(nullptr));
        EXPECT_EQ(answer.errorMessage().value_or(QString()),
                  QStringLiteral("[ERROR]: Antwort zu groß (über 16 MiB)"));
        ASSERT_TRUE(demo.clearFaults());
    }
    const double grown = peakMiB() - before;
    std::cout << "peak growth: " << grown << " MiB" << std::endl;
    // The body (at most the limit) plus what the network thread has read
    // ahead of the cut-off.
    EXPECT_LT(grown, 4 * 16.0) << "peak grew by " << grown << " MiB";
}

}  // namespace
