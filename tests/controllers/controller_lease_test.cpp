#include "controllers/controller_lease.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class Probe : public QObject {};

class ControllerLeaseTest : public ::testing::Test {
protected:
    void SetUp() override { registry.reset(); }
    void TearDown() override { registry.reset(); }

    // The registry lets controllers go with deleteLater.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    ControllerRegistry& registry = ControllerRegistry::instance();
};

TEST_F(ControllerLeaseTest, SharedLeasesHoldOneControllerUntilTheLastGoes) {
    auto first = std::make_optional<ControllerLease<Probe>>();
    ASSERT_TRUE(*first);
    EXPECT_EQ(registry.find<Probe>(), first->get());
    const QPointer<Probe> shared = first->get();
    {
        const ControllerLease<Probe> second;
        EXPECT_EQ(second.get(), shared.data());
    }
    settle();
    EXPECT_EQ(registry.find<Probe>(), shared.data());
    first.reset();
    settle();
    EXPECT_EQ(registry.find<Probe>(), nullptr);
    EXPECT_TRUE(shared.isNull());
}

TEST_F(ControllerLeaseTest, FreshLeaseOwnsItsControllerAndListsItInPlaceOfTheOlder) {
    auto older = std::make_optional<ControllerLease<Probe>>(Lease::fresh);
    const QPointer<Probe> olderController = older->get();
    const ControllerLease<Probe> fresh(Lease::fresh);
    // The screen below keeps its own controller.
    EXPECT_TRUE(*older);
    EXPECT_NE(older->get(), fresh.get());
    EXPECT_EQ(registry.find<Probe>(), fresh.get());
    older.reset();
    settle();
    EXPECT_TRUE(olderController.isNull());
    EXPECT_EQ(registry.find<Probe>(), fresh.get());
    EXPECT_TRUE(fresh);
    // Neither does a reset of the registry take it.
    registry.reset();
    EXPECT_TRUE(fresh);
}

TEST_F(ControllerLeaseTest, FreshLeaseTakesItsControllerAlongWhenItGoes) {
    QPointer<Probe> made;
    {
        const ControllerLease<Probe> fresh(Lease::fresh);
        made = fresh.get();
    }
    EXPECT_EQ(registry.find<Probe>(), nullptr);
    settle();
    EXPECT_TRUE(made.isNull());
}

TEST_F(ControllerLeaseTest, PermanentLeaseCountsNothing) {
    // One made by the lease stays for the run.
    std::optional<ControllerLease<Probe>> lease(Lease::permanent);
    Probe* made = lease->get();
    lease.reset();
    settle();
    EXPECT_EQ(registry.find<Probe>(), made);

    // One registered before, not permanently, is neither kept nor let go by it:
    // its one user still decides.
    registry.reset();
    Probe* registered = registry.put(std::make_unique<Probe>());
    registry.retain<Probe>();
    lease.emplace(Lease::permanent);
    EXPECT_EQ(lease->get(), registered);
    lease.reset();
    settle();
    EXPECT_EQ(registry.find<Probe>(), registered);
    registry.release<Probe>();
    EXPECT_EQ(registry.find<Probe>(), nullptr);
}

TEST_F(ControllerLeaseTest, RegistryResetBeforeTheLeaseDies) {
    auto old = std::make_optional<ControllerLease<Probe>>();
    registry.reset();
    EXPECT_FALSE(*old);
    EXPECT_EQ(old->get(), nullptr);

    // A controller registered since is not the old lease's to let go.
    const ControllerLease<Probe> now;
    old.reset();
    settle();
    EXPECT_EQ(registry.find<Probe>(), now.get());
    EXPECT_TRUE(now);
}

TEST_F(ControllerLeaseTest, OwnControllerStaysOutOfTheRegistry) {
    const ControllerLease<Probe> listed;
    QPointer<Probe> own;
    {
        const ControllerLease<Probe> lease(std::make_unique<Probe>());
        own = lease.get();
        ASSERT_TRUE(own);
        EXPECT_NE(registry.find<Probe>(), own.data());
    }
    EXPECT_TRUE(own.isNull());
    settle();
    EXPECT_EQ(registry.find<Probe>(), listed.get());
}

TEST_F(ControllerLeaseTest, AMovedLeaseCarriesItsCount) {
    ControllerLease<Probe> taken;
    const QPointer<Probe> held = taken.get();
    auto moved = std::make_optional<ControllerLease<Probe>>(std::move(taken));
    EXPECT_EQ(moved->get(), held.data());
    {
        // The moved-from lease has nothing left to let go.
        const ControllerLease<Probe> gone = std::move(taken);
        EXPECT_FALSE(gone);
    }
    settle();
    EXPECT_EQ(registry.find<Probe>(), held.data());

    // Taking anew after a reset lets the dead controller go and holds the new one.
    registry.reset();
    *moved = ControllerLease<Probe>();
    EXPECT_TRUE(*moved);
    EXPECT_EQ(registry.find<Probe>(), moved->get());
    moved.reset();
    settle();
    EXPECT_EQ(registry.find<Probe>(), nullptr);
}

}  // namespace
