#pragma once
// The common setting of the screens' tests against the real demo server: the
// server with its CA file, a started MainController on a fresh data folder,
// optionally a new unlocked profile made current, and a shown window
// (Navigator) as the UI port. Helpers fetch servers and events as the
// screens before the one under test would.

#include "core/objects/api_server.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/services/interaction.h"
#include "support/demo_server.h"
#include "support/print_qstring.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"
#include "ui/shell/keyboard_activation.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QTest>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

class DemoScreensTest : public ::testing::Test {
protected:
    // Without a profile name no profile is made.
    explicit DemoScreensTest(const QString& profileName = {}, const QString& password = {})
        : wallet(profileName.isEmpty() ? nullptr : newUnlockedWallet(profileName, password)) {}

    static void SetUpTestSuite() {
        Theme::apply(*qobject_cast<QApplication*>(qApp));
        KeyboardActivation::install();
    }

    void SetUp() override {
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        if (wallet) {
            ASSERT_TRUE(home.controller->onWalletDecrypted(wallet));
        }
        Interaction::setCurrent(&nav);
        nav.resize(1000, 760);
        nav.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    }

    void TearDown() override { Interaction::setCurrent(nullptr); }

    // A server as the home screen hands it over: its details fetched.
    std::shared_ptr<ApiServer> server(const QString& path) const {
        auto server = std::make_shared<ApiServer>(demo.serverUrl(path));
        EXPECT_TRUE(
            QCoro::waitFor(server->requestServerDetails(nullptr)).isOk(QStringLiteral("test")));
        return server;
    }

    // The event as the event list knows it: its group's events fetched.
    static std::shared_ptr<VotingEvent> listedEvent(const std::shared_ptr<ApiServer>& server,
                                                    const QString& groupId,
                                                    const QString& eventId) {
        const std::optional<Group> group = server->getGroupById(groupId);
        EXPECT_TRUE(group) << groupId.toStdString();
        if (!group) {
            return nullptr;
        }
        EXPECT_TRUE(QCoro::waitFor(server->eventsByGroup(nullptr, *group, true))
                        .isOk(QStringLiteral("test")));
        return server->getEventById(*group, eventId);
    }

    DemoServer demo;
    ScopedEnv caFile{"TRELVO_CA_FILE", demo.caFile().toUtf8()};
    ProfileHome home;
    std::shared_ptr<Wallet> wallet;
    Navigator nav;
};
