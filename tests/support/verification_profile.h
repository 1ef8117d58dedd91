#pragma once
// What the identity verification tests stand on: the demo server with its CA
// trusted, a started main controller on a fresh data folder, and a new
// profile, unlocked but not yet current.

#include "support/demo_server.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"

#include <QString>

#include <memory>

struct VerificationProfile {
    static inline const QString kPassword = QStringLiteral("Anna-2026!");

    // `answers`: the server's answer profile, its default when empty.
    explicit VerificationProfile(const QString& answers = {})
        : demo(DemoServer::Options{{}, {}, answers}) {}

    // The profile as the profile store holds it, read back.
    [[nodiscard]] std::shared_ptr<Wallet> storedWallet() const {
        return storedProfile(*home.controller, *wallet);
    }

    DemoServer demo;
    ScopedEnv caFile{"TRELVO_CA_FILE", demo.caFile().toUtf8()};
    ProfileHome home;
    std::shared_ptr<Wallet> wallet = newUnlockedWallet(QStringLiteral("Anna"), kPassword);
};
