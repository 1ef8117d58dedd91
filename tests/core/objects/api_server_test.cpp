// The server directory and server details against a real HTTPS server that
// answers as a voting server does.
#include "core/objects/api_server.h"
#include "core/objects/voting_event.h"
#include "core/protocol/http_controller.h"
#include "support/fake_voting_server.h"
#include "support/profile_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

// Runs ApiServer against a fake HTTPS voting server and checks what each answer leaves behind in
// the object. A test puts a handler under a message type in `fake.handlers`, drives the coroutine
// to its end with QCoro::waitFor, and then looks at both the response and the server's fields.
// Swapping a handler between two calls shows what a later answer changes. The helpers build
// answers with padded or absent values, so that trimming and defaults become visible. The last
// tests do without the fake and take server entries through their stored form and back.
Value groupsList() {
    return Value::parse(R"([{"id": "g1", "name": " Vorstand "}, {"id": "g2", "administrable": true},
                            {"id": "g3"}])");
}

// The key and the community carry blanks on both sides, while the details test expects the bare
// texts. The answer is complete; several failure cases take it and break one part.
Value detailsAnswer(const QString& key) {
    Value map = Value::object();
    map["Message-Type"] = "server-details";
    map["Public-Key"] = toValue(QStringLiteral("  ") + key + QStringLiteral("  "));
    map["Server-Data"] = Value::parse(R"({"community": " Beta ", "key_manager": "https://km"})");
    map["Groups"] = groupsList();
    return map;
}

Value eventsAnswer(const Value& events) {
    Value map = Value::object();
    map["Message-Type"] = "event-list";
    map["Events"] = events;
    return map;
}

class ServerDirectory : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so a fake that is not listening shows up as
    // this one failure and not as a row of failed requests.
    void SetUp() override { ASSERT_TRUE(fake.https.isListening()); }

    // A server known by its URL only, as the server list gives it.
    std::shared_ptr<ApiServer> unknownServer() const {
        return std::make_shared<ApiServer>(fake.https.url(QStringLiteral("/")));
    }
    // An account with keys makes the client sign its details request; one without keys does not.
    // EXPECT stands here because ASSERT needs a function that returns void, so the account comes
    // back even when key creation fails.
    static std::shared_ptr<Account> registeredAccount() {
        auto account = std::make_shared<Account>(Mode::wallet);
        account->userId = QStringLiteral("p-1");
        EXPECT_TRUE(account->createNewKeys());
        return account;
    }

    FakeVotingServer fake;
};

}  // namespace

TEST_F(ServerDirectory, DetailsFillKeysCommunityVerificationServiceAndGroups) {
    fake.handlers["server-details-request"] = [this](const Value&) -> std::optional<Value> {
        return detailsAnswer(fake.keyText());
    };
    const struct {
        const char* name;
        std::shared_ptr<Account> account;
        bool signedRequest;
    } cases[] = {
        {"no account", nullptr, false},
        {"account without keys", std::make_shared<Account>(Mode::wallet), false},
        {"registered account", registeredAccount(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new server, or the keys and groups filled in by the case before would
        // satisfy the checks.
        auto server = unknownServer();
        ServerResponse response = QCoro::waitFor(server->requestServerDetails(c.account));
        ASSERT_FALSE(response.errorMessage()) << response.errorMessage()->toStdString();
        EXPECT_TRUE(response.isOk(QStringLiteral("test")));
        EXPECT_EQ(response.requestBody->startsWith(QStringLiteral("Signature: ")), c.signedRequest);
        EXPECT_EQ(server->publicKeyConcatB64, fake.keyText());
        EXPECT_EQ(server->publicKeyEd, fake.keyPairEd().publicKey());
        EXPECT_EQ(server->publicKeyX, fake.keyPairX().publicKey());
        EXPECT_EQ(server->community, QStringLiteral("Beta"));
        EXPECT_EQ(server->keyManager, QStringLiteral("https://km"));
        EXPECT_TRUE(server->registrationRequired());
        ASSERT_EQ(server->groups.size(), 3u);
        EXPECT_EQ(server->groups[0].name, QStringLiteral("Vorstand"));
        EXPECT_EQ(server->groups[1].name, QStringLiteral("n.a."));
        EXPECT_EQ(server->getGroupById(QStringLiteral("g3"))->id, QStringLiteral("g3"));
        // A group with a null id is planted so that looking up a null id has something it could
        // match. The lookup must still find nothing.
        server->groups.push_back(Group{QString(), QStringLiteral("ohne Id"), std::nullopt});
        EXPECT_FALSE(server->getGroupById(QString()));
    }
}

// Each case sends an answer that fails for one reason to a server that already has the fake's key,
// a community and one group. The error must give that reason, and the key must survive. The joined
// public keys take 64 bytes; 43 Base64 digits and one `=` decode to 32, so that text is valid
// Base64 but too short.
TEST_F(ServerDirectory, FailedDetailsKeepWhatTheServerHadAndSayWhy) {
    const struct {
        const char* name;
        std::function<Value()> answer;
        QString error;
    } cases[] = {
        {"key without server data",
         [&] {
             Value map = detailsAnswer(fake.keyText());
             map.erase("Server-Data");
             return map;
         },
         QStringLiteral("[ERROR]: Wrong Server, can not talk with him")},
        {"rejection reason instead of a key",
         [] {
             Value map = Value::object();
             map["Message-Type"] = "server-details";
             map["Rejection-Reason"] = " Wartung ";
             return map;
         },
         QStringLiteral("[ERROR]: Wartung")},
        {"neither key nor reason",
         [] {
             Value map = Value::object();
             map["Message-Type"] = "server-details";
             return map;
         },
         QStringLiteral("[ERROR]: Missing PublicKey")},
        {"key text of 32 bytes", [&] { return detailsAnswer(fake.keyText().left(43) + u'='); },
         QStringLiteral("[ERROR]: Can not create Public Keys")},
        {"key text not Base64", [] { return detailsAnswer(QStringLiteral("not a key")); },
         QStringLiteral("[ERROR]: Can not create Public Keys")},
        {"group without text id",
         [&] {
             Value map = detailsAnswer(fake.keyText());
             map["Groups"] = Value::parse(R"([{"id": 7}])");
             return map;
         },
         QStringLiteral("[ERROR]: Groups: the group's 'id' is not a text")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler refers to `c` of the current round. That holds because waitFor finishes the
        // request before the loop moves on, and the next round replaces the handler.
        fake.handlers["server-details-request"] = [&](const Value&) -> std::optional<Value> {
            return c.answer();
        };
        auto server = fake.apiServer();
        server->community = QStringLiteral("before");
        server->groups = {Group{QStringLiteral("old"), QStringLiteral("Alt"), std::nullopt}};
        const ServerResponse response = QCoro::waitFor(server->requestServerDetails(nullptr));
        EXPECT_EQ(response.errorMessage(), c.error);
        EXPECT_EQ(server->publicKeyConcatB64, fake.keyText());
        EXPECT_EQ(server->publicKeyEd, fake.keyPairEd().publicKey());
        // In this case the key and the server data are in order and the groups alone do not read,
        // so the test leaves open what community and groups hold afterwards.
        if (std::string(c.name) != "group without text id") {
            EXPECT_EQ(server->community, QStringLiteral("before"));
            ASSERT_EQ(server->groups.size(), 1u);
            EXPECT_EQ(server->groups.front().id, QStringLiteral("old"));
        }
    }
}

// A server known by its URL only has no stored key to check the answer with, so the key named in
// the answer has to fit the signature. Here the body names a foreign Ed key beside the fake's real
// X key. The answer must be refused before either form of the key is stored.
TEST_F(ServerDirectory, SignedDetailsRequestRefusesAnAnswerSignedByAnotherKey) {
    fake.handlers["server-details-request"] = [&](const Value&) -> std::optional<Value> {
        const auto other = *MyEcCrypt::createKeyPairEd();
        return detailsAnswer(
            MyEcCrypt::concatPublicKeys(other.publicKey(), fake.keyPairX().publicKey()));
    };
    auto server = unknownServer();
    const ServerResponse response =
        QCoro::waitFor(server->requestServerDetails(registeredAccount()));
    EXPECT_EQ(response.errorMessage(),
              QStringLiteral("[ERROR]: ") + HttpController::kSignatureInvalid);
    EXPECT_FALSE(server->publicKeyConcatB64);
    EXPECT_FALSE(server->publicKeyEd);
}

// A failed group list empties the groups, whereas failed server details leave the old ones in
// place. The first request fills in three groups so that the rejected one has something to remove.
TEST_F(ServerDirectory, GroupListIsRefilledAlsoFromAFailedAnswer) {
    auto server = fake.apiServer();
    fake.handlers["group-list-request"] = [](const Value&) -> std::optional<Value> {
        Value map = Value::object();
        map["Message-Type"] = "group-list";
        map["Groups"] = groupsList();
        return map;
    };
    ServerResponse response = QCoro::waitFor(server->sGroupListRequest(registeredAccount()));
    EXPECT_FALSE(response.errorMessage());
    EXPECT_EQ(server->groups.size(), 3u);
    EXPECT_EQ(toQString(fake.received.back()["From"]), QStringLiteral("p-1@127.0.0.1"));

    fake.handlers["group-list-request"] = [](const Value&) -> std::optional<Value> {
        return FakeVotingServer::rejection(5, QStringLiteral("Keine Gruppen"));
    };
    response = QCoro::waitFor(server->sGroupListRequest(nullptr));
    EXPECT_TRUE(response.errorMessage());
    EXPECT_TRUE(server->groups.empty());
}

TEST_F(ServerDirectory, EventsComeFromTheCacheOnlyWhenNotForcedAndNotEmpty) {
    auto server = fake.apiServer();
    // The handler captures this by reference, so assigning to `events` changes what later requests
    // receive.
    Value events =
        Value::parse(R"([{"id": "e1", "name": "Wahl"}, {"id": "e2", "name": "Umfrage"}])");
    fake.handlers["event-list-request"] = [&](const Value&) -> std::optional<Value> {
        return eventsAnswer(events);
    };
    const Group group{QStringLiteral("g1"), QStringLiteral("Vorstand"), std::nullopt};
    const auto fetch = [&](std::optional<bool> force) {
        ServerResponse response = QCoro::waitFor(server->eventsByGroup(nullptr, group, force));
        return std::any_cast<EventList>(response.result);
    };
    // Counting the requests that reached the fake is how the test tells a cached list from a
    // fetched one.
    const auto requests = [&] { return fake.requestsOf("event-list-request").size(); };

    ASSERT_EQ(fetch(std::nullopt).size(), 2u);
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(fake.received.back()["Group-Id"], "g1");
    EXPECT_EQ(fetch(std::nullopt).size(), 2u);  // absent is not false
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(fetch(false).size(), 2u);  // from the cache
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(server->getEventById(group, QStringLiteral("e2"))->name, QStringLiteral("Umfrage"));
    EXPECT_FALSE(server->getEventById(group, QStringLiteral("e3")));
    // Events are cached per group: `e1` sits under `g1`, so asking for it under `g2` finds
    // nothing.
    EXPECT_FALSE(server->getEventById(Group{QStringLiteral("g2"), {}, {}}, QStringLiteral("e1")));
    EXPECT_EQ(fetch(true).size(), 2u);
    EXPECT_EQ(requests(), 3u);

    // An empty list is cached too, but never served from the cache.
    events = Value::array();
    // The forced call is the fourth request and stores the empty list. The unforced one finds that
    // list empty and asks again, which makes five.
    EXPECT_TRUE(fetch(true).empty());
    EXPECT_TRUE(fetch(false).empty());
    EXPECT_EQ(requests(), 5u);

    // A failed request and an event that does not read both leave an empty list.
    events = Value::parse(R"([{"id": "e1", "name": "Wahl"}])");
    // One event goes into the cache first, so that the empty list after the failure is not left
    // over from the step before.
    fetch(true);
    fake.handlers["event-list-request"] = [](const Value&) { return std::optional<Value>(); };
    ServerResponse failed = QCoro::waitFor(server->eventsByGroup(nullptr, group, true));
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("[ERROR]: statusCode is: 500!"));
    EXPECT_TRUE(server->eventCache.at(QStringLiteral("g1")).empty());
    // The second event has a turnout that is not a number, and the result holds no events at all:
    // one unreadable entry discards the whole list.
    fake.handlers["event-list-request"] = [](const Value&) -> std::optional<Value> {
        return eventsAnswer(
            Value::parse(R"([{"id": "e1"}, {"id": "e2", "estimated_turnout": "x"}])"));
    };
    failed = QCoro::waitFor(server->eventsByGroup(nullptr, group, true));
    EXPECT_TRUE(failed.errorMessage());
    EXPECT_TRUE(std::any_cast<EventList>(failed.result).empty());
}

TEST_F(ServerDirectory, ServerListFromTheServiceNamedInTheListFile) {
    QTemporaryDir dir;
    const QString listFile = dir.filePath(QStringLiteral("server_list.txt"));
    // ASSERT needs a void function, and a failure here leaves the lambda but not the test.
    // WriteOnly truncates, so each call replaces the old content, and the QFile destructor closes
    // the file before the client reads it.
    const auto writeList = [&](const QByteArray& content) {
        QFile file(listFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    ScopedEnv listSetting("TRELVO_SERVER_LIST", listFile.toUtf8());
    writeList(QByteArrayLiteral("{\"URL\": \"") + fake.https.url(QStringLiteral("/list")).toUtf8() +
              QByteArrayLiteral("\"}"));
    fake.handlers[""] = [](const Value& request) -> std::optional<Value> {
        EXPECT_TRUE(request.empty());
        Value map = Value::object();
        // Four entries give three servers: the one whose name is a number is skipped, and the
        // entry behind it is still read.
        map["Server-List"] = Value::parse(R"([
            {"name": "a.example", "short_code": " AB ", "description": "Alpha", "key_manager": "https://km"},
            {"name": "b.example"}, {"name": 7}, {"name": "c.example", "description": "Gamma"}])");
        return map;
    };
    auto servers = QCoro::waitFor(ApiServer::createServerListFromAssetUrl());
    ASSERT_EQ(fake.https.requests().size(), 1u);
    EXPECT_EQ(fake.https.requests().front().path, QStringLiteral("/list"));
    EXPECT_TRUE(fake.https.requests().front().body.isEmpty());
    ASSERT_EQ(servers.size(), 3u);
    const char* urls[] = {"https://a.example", "https://b.example", "https://c.example"};
    for (std::size_t i = 0; i < servers.size(); ++i) {
        EXPECT_EQ(servers[i]->url, QLatin1String(urls[i]));
        EXPECT_TRUE(servers[i]->fromServerList);
    }
    EXPECT_EQ(servers[0]->shortCode, QStringLiteral("AB"));
    EXPECT_EQ(servers[0]->community, QStringLiteral("Alpha"));
    EXPECT_TRUE(servers[0]->registrationRequired());
    EXPECT_EQ(servers[1]->shortCode, QString());
    EXPECT_EQ(servers[1]->community, QString());
    EXPECT_FALSE(servers[1]->registrationRequired());

    // A list file that is not a JSON object, and a failing service, give no servers.
    writeList("not json");
    EXPECT_TRUE(QCoro::waitFor(ApiServer::createServerListFromAssetUrl()).empty());
    // The count stays at one because an unreadable list file stops the client before it sends a
    // request.
    EXPECT_EQ(fake.https.requests().size(), 1u);
    writeList(QByteArrayLiteral("{\"URL\": \"") + fake.https.url(QStringLiteral("/list")).toUtf8() +
              QByteArrayLiteral("\"}"));
    // The list file is valid again by now, so the empty result comes from the service.
    fake.handlers.clear();
    EXPECT_TRUE(QCoro::waitFor(ApiServer::createServerListFromAssetUrl()).empty());
}

// An account is added to a wallet, goes through YAML and is decrypted with the password. Even then
// the stored account has no `userId`; the id can be read once a new ApiServer with the same URL
// has called `loadAccountsFromWallet`.
TEST(ServerEntry, AccountsAreSharedWithTheCurrentProfileAndIdsDecrypted) {
    ProfileHome home;
    auto wallet = newUnlockedWallet(QStringLiteral("Anna"), QStringLiteral("pw"));
    auto entry = std::make_shared<ApiServer>(QStringLiteral("https://a.example"));
    entry->publicKeyConcatB64 = QString::fromLatin1(QByteArray(64, '\1').toBase64());
    auto account = std::make_shared<Account>(Mode::event);
    account->userId = QStringLiteral("p-1");
    ASSERT_TRUE(account->createNewKeys());
    ASSERT_TRUE(wallet->addAccount(entry, account));
    // Read back, as after a restart: the ids are encrypted only.
    std::shared_ptr<Wallet> stored = Wallet::fromYaml(wallet->toYaml());
    ASSERT_TRUE(stored->decryptAccounts(pwdBytesFromText(QStringLiteral("pw"))));
    ASSERT_TRUE(home.controller->onWalletDecrypted(stored));
    EXPECT_FALSE(stored->servers.front()->accounts->front()->userId);

    auto current = std::make_shared<ApiServer>(QStringLiteral("https://a.example"));
    current->loadAccountsFromWallet(stored);
    ASSERT_EQ(current->accounts->size(), 1u);
    EXPECT_EQ(current->accounts->front()->userId, QStringLiteral("p-1"));
    // The account is pushed to the wallet's list and must appear through `current`, which a copy
    // of the list would not show.
    auto added = std::make_shared<Account>(Mode::event);
    stored->servers.front()->accounts->push_back(added);
    EXPECT_EQ(current->accounts->back(), added);

    // Without an entry for the URL nothing is taken over.
    auto other = std::make_shared<ApiServer>(QStringLiteral("https://a.example/"));
    other->loadAccountsFromWallet(stored);
    EXPECT_TRUE(other->accounts->empty());
}

TEST(ServerEntry, EntryWithoutAccountsRoundTrips) {
    auto server = std::make_shared<ApiServer>(QStringLiteral("https://a.example:8443/x"));
    // These are 64 bytes, the length of the two joined public keys. Only the text is set, so a
    // `publicKeyX` after reading shows that it was decoded from the text.
    server->publicKeyConcatB64 = QString::fromLatin1(QByteArray(64, '\1').toBase64());
    const Value map = server->toMap(std::nullopt);
    EXPECT_EQ(map["NAME"], "a.example");
    EXPECT_TRUE(map["ACCOUNTS"].is_array() && map["ACCOUNTS"].empty());
    Result<std::shared_ptr<ApiServer>> read = ApiServer::fromWalletMap(map);
    // Success and a server are two separate checks: the empty value below also reads without error
    // but gives a null pointer.
    ASSERT_TRUE(read && *read);
    EXPECT_TRUE((*read)->accounts->empty());
    EXPECT_TRUE((*read)->publicKeyX.has_value());
    EXPECT_TRUE(ApiServer::fromWalletMap(Value()).value() == nullptr);
}
