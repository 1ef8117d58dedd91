/*
 * Checks how forOwner and startFor bring the result of a waiting coroutine to a QObject that may
 * be gone by then. The fetch suspends on the event loop, and afterwards the apply step runs on the
 * owner, if it still lives. forOwner hands back a task the tests can wait for. startFor does not,
 * so its tests let the event loop run a little longer instead.
 */
#include "core/services/owned_task.h"

#include "support/log_capture.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace std::chrono_literals;

class Owner : public QObject {
public:
    std::vector<int> applied;
    void take(int value) { applied.push_back(value); }
};

// A fetch step: waits on the event loop, then hands back `value` or throws.
QCoro::Task<int> fetch(int value, bool fails = false) {
    // The suspension is what lets a test delete the owner in mid-flight. A fetch that finished at
    // once would be applied before that.
    co_await QCoro::sleepFor(1ms);
    if (fails) {
        throw std::runtime_error("the server went away");
    }
    co_return value;
}

TEST(OwnedTask, AppliesOnALiveOwnerAndChainsCoroutineSteps) {
    Owner owner;
    QCoro::waitFor(forOwner(&owner, QStringLiteral("Test"), fetch(1), &Owner::take));
    // An apply step that fetches again ends with the whole flow.
    QCoro::waitFor(forOwner(&owner, QStringLiteral("Test"), fetch(2), [](Owner* o, int value) {
        o->take(value);
        // The returned task becomes part of the outer flow, so waiting for the outer one is
        // enough: 2 is applied first, then 3.
        return forOwner(o, QStringLiteral("Test"), fetch(value + 1), &Owner::take);
    }));
    EXPECT_EQ(owner.applied, (std::vector<int>{1, 2, 3}));
}

TEST(OwnedTask, NothingResumesOnAnOwnerDeletedWhileTheFetchWaits) {
    bool applied = false;
    auto owner = std::make_unique<Owner>();
    QCoro::Task<> flow = forOwner(owner.get(), QStringLiteral("Test"), fetch(7),
                                  [&applied](Owner*, int) { applied = true; });
    // Dropped as well: the second runs on by itself and frees itself.
    startFor(owner.get(), QStringLiteral("Test"), fetch(8));
    // The event loop has not run since the two fetches began, so both are still waiting when the
    // owner goes.
    owner.reset();
    QCoro::waitFor(std::move(flow));
    // Gives the dropped flow time to finish its fetch of one millisecond, so a wrong resume would
    // happen inside the test.
    QCoro::waitFor(QCoro::sleepFor(5ms));
    EXPECT_FALSE(applied);
}

TEST(OwnedTask, ExceptionsOfFetchAndApplyAreLoggedNotLost) {
    const LogCapture log;
    Owner owner;
    // The wait returns normally although the fetch throws: the exception ends in the log under the
    // tag and does not reach the caller.
    QCoro::waitFor(forOwner(&owner, QStringLiteral("FetchTag"), fetch(1, true), &Owner::take));
    EXPECT_TRUE(owner.applied.empty());
    QCoro::waitFor(forOwner(&owner, QStringLiteral("ApplyTag"), fetch(2), [](Owner*, int) {
        throw std::runtime_error("the owner could not take it");
    }));
    // Dropped tasks too.
    startFor(&owner, QStringLiteral("DroppedTag"), fetch(3, true));
    QCoro::waitFor(QCoro::sleepFor(5ms));
    EXPECT_TRUE(log.contains(QStringLiteral("FetchTag")) &&
                log.contains(QStringLiteral("the server went away")));
    EXPECT_TRUE(log.contains(QStringLiteral("ApplyTag")) &&
                log.contains(QStringLiteral("the owner could not take it")));
    EXPECT_TRUE(log.contains(QStringLiteral("DroppedTag")));
}

}  // namespace
