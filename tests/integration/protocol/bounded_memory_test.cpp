// The client's memory stays bounded however large, long or deep a server's
// answer is. A program of its own, so that no other test has raised the peak
// resident size that it measures.

#include "core/objects/api_server.h"
#include "support/demo_server.h"
#include "support/scoped_env.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

#if defined(Q_OS_UNIX)
// The peak resident size of this process so far, in bytes.
long long peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
#if defined(Q_OS_MACOS)
    return usage.ru_maxrss;
#else
    return static_cast<long long>(usage.ru_maxrss) * 1024;
#endif
}
#endif

TEST(BoundedMemory, HostileAnswersBarelyRaiseThePeakResidentSize) {
#if !defined(Q_OS_UNIX)
    GTEST_SKIP() << "the peak resident size is read with getrusage";
#else
    const DemoServer demo;
    ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
    const ScopedEnv ca("TRELVO_CA_FILE", demo.caFile().toUtf8());
    const auto server = std::make_shared<ApiServer>(demo.serverUrl(QStringLiteral("beta")));
    // A first exchange sets up TLS and everything else that is made once.
    ASSERT_TRUE(QCoro::waitFor(server->requestServerDetails(nullptr)).isOk(QStringLiteral("t")));

    const long long before = peakResidentBytes();
    for (const char* kind : {"oversize", "oversize-chunked", "long-list", "deep-nesting"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(demo.injectFault({QLatin1String(kind), QStringLiteral("/beta")}));
        EXPECT_FALSE(
            QCoro::waitFor(server->requestServerDetails(nullptr)).isOk(QStringLiteral("t")));
    }
    // An oversize answer holds 32 MiB; read whole, decoded and parsed it
    // would take several times that.
    const long long growth = peakResidentBytes() - before;
    EXPECT_LT(growth, 48LL * 1024 * 1024) << growth / 1024 << " KiB";
#endif
}

}  // namespace
