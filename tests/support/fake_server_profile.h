#pragma once
// A started MainController with a new unlocked profile and a fake voting
// server on HTTPS: the base of the tests that redeem or collect codes.

#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "support/fake_voting_server.h"
#include "support/profile_test_support.h"

#include <gtest/gtest.h>

#include <memory>

class FakeServerProfile : public ::testing::Test {
protected:
    static inline const QString kPassword = QStringLiteral("Anna-2026!");

    // The profile text stored for the wallet, "" when none.
    QString storedText() const {
        return home.controller->getYamlWallet(wallet->walletAccount->walledId())
            .value_or(QString());
    }

    ProfileHome home;
    FakeVotingServer fake;
    std::shared_ptr<Wallet> wallet = newUnlockedWallet(QStringLiteral("Anna"), kPassword);
    std::shared_ptr<ApiServer> server = fake.apiServer();
    std::shared_ptr<VotingEvent> event = std::make_shared<VotingEvent>(QStringLiteral("e-1"));
};
