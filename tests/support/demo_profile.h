#pragma once
// The setting of the domain model's integration tests: the real demo server
// over HTTPS (its CA trusted), and a started MainController on a fresh data
// folder whose current profile is a new one, as right after its creation.

#include "core/objects/api_server.h"
#include "core/objects/ballot.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/protocol/http_controller.h"
#include "support/demo_server.h"
#include "support/print_qstring.h"
#include "support/profile_test_support.h"
#include "support/scoped_env.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>

// Texts in failure messages as texts, not as bytes.
class DemoProfile : public ::testing::Test {
protected:
    static inline const QString kPassword = QStringLiteral("Anna-2026!");
    static inline const QString kAlpha = QStringLiteral("alpha");
    static inline const QString kBeta = QStringLiteral("beta");

    void SetUp() override {
        ASSERT_TRUE(demo.isRunning()) << demo.startError().toStdString();
        ASSERT_TRUE(home.controller->onWalletDecrypted(wallet));
    }

    static std::string errorOf(const std::optional<ServerResponse>& response) {
        return response ? response->errorMessage().value_or(QString()).toStdString()
                        : std::string("no response");
    }

    // A server as the client meets it: its URL, then its details, fetched
    // without an account.
    std::shared_ptr<ApiServer> server(const QString& path) const {
        auto server = std::make_shared<ApiServer>(demo.serverUrl(path));
        ServerResponse details = QCoro::waitFor(server->requestServerDetails(nullptr));
        EXPECT_TRUE(details.isOk(QStringLiteral("test"))) << errorOf(details);
        return server;
    }

    // An event of the server's event list for the group.
    static std::shared_ptr<VotingEvent> listedEvent(const std::shared_ptr<ApiServer>& server,
                                                    const QString& groupId, const QString& eventId,
                                                    const std::shared_ptr<Account>& account = {}) {
        const std::optional<Group> group = server->getGroupById(groupId);
        EXPECT_TRUE(group) << groupId.toStdString();
        if (!group) {
            return nullptr;
        }
        ServerResponse events = QCoro::waitFor(server->eventsByGroup(account, *group, true));
        EXPECT_TRUE(events.isOk(QStringLiteral("test"))) << errorOf(events);
        return server->getEventById(*group, eventId);
    }

    // A participation code of the event that the server issues for this test.
    QString newCode(const QString& path, const QString& eventId) const {
        const QString code = demo.newLotCodes(path, eventId).value(0);
        EXPECT_FALSE(code.isEmpty());
        return code;
    }

    CredentialResponse redeem(const std::shared_ptr<VotingEvent>& event, const QString& code,
                              const std::shared_ptr<ApiServer>& server) const {
        return QCoro::waitFor(wallet->requestCredentialsFromLot(event, code, server));
    }

    // Sends the ballot of the filled-in voting as the ballot screen does: on
    // success the account records the voting and the profile is stored.
    ServerResponse sendBallot(const std::shared_ptr<Account>& account, const VotingEvent& event,
                              const Voting& voting, const std::shared_ptr<ApiServer>& server) {
        ServerResponse response = QCoro::waitFor(HttpController().serverRequestSigned(
            account, ballot(event, voting), server, QStringLiteral("sendVotes")));
        if (response.isOk(QStringLiteral("sendVotes"))) {
            account->saveVoted(voting);
            EXPECT_TRUE(home.controller->onWalletChanged());
        }
        return response;
    }

    QString storedText() const {
        return home.controller->getYamlWallet(wallet->walletAccount->walledId())
            .value_or(QString());
    }

    // The stored profile as the next run reads it: parsed and unlocked, the
    // participant ids of its accounts decrypted.
    std::shared_ptr<Wallet> storedWallet() const {
        std::shared_ptr<Wallet> stored = Wallet::fromYaml(storedText());
        EXPECT_TRUE(stored);
        if (!stored) {
            return nullptr;
        }
        EXPECT_TRUE(stored->decryptAccounts(pwdBytesFromText(kPassword)));
        for (const auto& entry : stored->servers) {
            entry->decryptAccountsUserId(*stored->pwdBytes);
        }
        return stored;
    }

    // The ballots the server stored for a participant, by voting id.
    std::map<QString, Value> storedBallots(const QString& path,
                                           const QString& participantId) const {
        std::map<QString, Value> found;
        for (const Value& each : demo.ballots(path)) {
            if (toQString(each["participant_id"]) == participantId) {
                found[toQString(each["voting_id"])] = each;
            }
        }
        return found;
    }

    DemoServer demo;
    ScopedEnv caFile{"TRELVO_CA_FILE", demo.caFile().toUtf8()};
    ProfileHome home;
    std::shared_ptr<Wallet> wallet = newUnlockedWallet(QStringLiteral("Anna"), kPassword);
};
