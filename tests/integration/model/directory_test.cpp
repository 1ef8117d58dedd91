// The server directory and the events of the real demo server as the domain
// model reads them: the server list, server details, groups, event lists and
// their cache, event details and voting lists.

#include "support/demo_profile.h"

namespace {

const QString kVerein = QStringLiteral("verein");
const QString kJugend = QStringLiteral("jugend");
const QString kMeeting = QStringLiteral("verein/mv2025");
const QString kCamp = QStringLiteral("jugend/zeltlager");

QStringList idsOf(const std::vector<std::shared_ptr<Voting>>& votings) {
    QStringList ids;
    for (const auto& voting : votings) {
        ids.append(voting->id);
    }
    return ids;
}

QStringList idsOf(const EventList& events) {
    QStringList ids;
    for (const auto& event : events) {
        ids.append(event->id);
    }
    return ids;
}

QStringList groupsOf(const ApiServer& server) {
    QStringList groups;
    for (const Group& group : server.groups) {
        groups.append(group.id + u'=' + group.name);
    }
    return groups;
}

std::shared_ptr<Voting> votingOf(const VotingEvent& event, const char* id) {
    for (const auto& voting : event.votings) {
        if (voting->id == QLatin1String(id)) {
            return voting;
        }
    }
    return nullptr;
}

using Directory = DemoProfile;

TEST_F(Directory, ServerListAndDetailsForANewProfile) {
    const ScopedEnv list("TRELVO_SERVER_LIST", demo.serverListFile().toUtf8());
    const auto offered = QCoro::waitFor(ApiServer::createServerListFromAssetUrl());
    ASSERT_EQ(offered.size(), 2u);
    const std::shared_ptr<ApiServer> alpha = offered[0];
    const std::shared_ptr<ApiServer> beta = offered[1];
    EXPECT_EQ(alpha->url, demo.serverUrl(kAlpha));
    EXPECT_EQ(beta->url, demo.serverUrl(kBeta));
    EXPECT_EQ(alpha->shortCode, kAlpha);
    EXPECT_EQ(alpha->community, QStringLiteral("Demo-Verein Alpha (mit Identitätsprüfung)"));
    EXPECT_EQ(alpha->keyManager, demo.serverUrl(kAlpha) + QStringLiteral("/verify"));
    EXPECT_TRUE(alpha->fromServerList && beta->fromServerList);
    EXPECT_TRUE(alpha->registrationRequired());
    EXPECT_FALSE(beta->registrationRequired());

    // The new profile's account has keys but no participant id yet: the
    // details go out unsigned and without a sender.
    const std::shared_ptr<Account> own = wallet->walletAccount;
    ASSERT_TRUE(own->isValidAccount());
    for (const auto& server : {alpha, beta}) {
        SCOPED_TRACE(server->url.toStdString());
        ServerResponse details = QCoro::waitFor(server->requestServerDetails(own));
        ASSERT_TRUE(details.isOk(QStringLiteral("test"))) << errorOf(details);
        EXPECT_FALSE(details.requestBody->contains(QStringLiteral("Signature")));
        EXPECT_FALSE(details.requestBody->contains(QStringLiteral("From:")));
        EXPECT_EQ(server->publicKeyConcatB64,
                  demo.peer(server->url.section(u'/', -1))->publicKeysConcat);
        EXPECT_TRUE(server->publicKeyX && server->publicKeyEd);
    }
    EXPECT_EQ(alpha->community, QStringLiteral("Der **Demo-Verein Alpha** stimmt online ab.\nVor "
                                               "der ersten Teilnahme meldest Du Dich einmal beim "
                                               "Verifizierungsdienst an."));
    EXPECT_EQ(alpha->keyManager, demo.serverUrl(kAlpha) + QStringLiteral("/verify"));
    EXPECT_EQ(groupsOf(*alpha), (QStringList{QStringLiteral("verein=Verein Alpha e. V."),
                                             QStringLiteral("jugend=Jugendgruppe")}));
    EXPECT_TRUE(beta->keyManager.isEmpty());
    EXPECT_EQ(groupsOf(*beta), QStringList{QStringLiteral("stadt=Bürgerforum Stadt")});

    // The group list refills the groups.
    alpha->groups.clear();
    ServerResponse groups = QCoro::waitFor(alpha->sGroupListRequest(nullptr));
    EXPECT_TRUE(groups.isOk(QStringLiteral("test"))) << errorOf(groups);
    EXPECT_EQ(groupsOf(*alpha).size(), 2);
    EXPECT_EQ(alpha->getGroupById(kJugend)->name, QStringLiteral("Jugendgruppe"));
    // Nothing of this reached the profile: choosing a server stores nothing.
    EXPECT_TRUE(wallet->servers.empty());
}

TEST_F(Directory, EventListsFollowTheCacheRule) {
    const std::shared_ptr<ApiServer> alpha = server(kAlpha);
    const Group verein = *alpha->getGroupById(kVerein);
    const auto fetch = [&](std::optional<bool> force) {
        return QCoro::waitFor(alpha->eventsByGroup(nullptr, verein, force, true));
    };
    const auto eventsOf = [](const ServerResponse& response) {
        const auto* events = std::any_cast<EventList>(&response.result);
        return events != nullptr ? *events : EventList();
    };

    ServerResponse first = fetch(std::nullopt);
    ASSERT_TRUE(first.isOk(QStringLiteral("test"))) << errorOf(first);
    const EventList listed = eventsOf(first);
    ASSERT_EQ(idsOf(listed), (QStringList{kMeeting, QStringLiteral("verein/sommerfest"),
                                          QStringLiteral("verein/klausur")}));
    const VotingEvent& meeting = *listed.front();
    EXPECT_EQ(meeting.name, QStringLiteral("Mitgliederversammlung 2025"));
    EXPECT_EQ(meeting.date,
              QDateTime::fromString(QStringLiteral("2025-06-14T10:00:00+02:00"), Qt::ISODate));
    EXPECT_EQ(meeting.lotCodeRules.pattern, QStringLiteral("####-####-####"));
    EXPECT_EQ(meeting.clientData.shortDescription,
              QStringLiteral("Jährliche Versammlung aller Mitglieder"));
    EXPECT_EQ(meeting.votingCount.open, 7);
    EXPECT_EQ(meeting.votingCount.finished, 3);
    // The open votings come with the list.
    EXPECT_EQ(idsOf(meeting.votings).size(), 7);
    EXPECT_TRUE(listed[1]->lotCodeRules.isNumeric());
    EXPECT_EQ(listed[1]->lotCodeRules.crcLength, 2);

    // The next fetch would fail: only a request can meet the fault.
    ASSERT_TRUE(demo.injectFault({QStringLiteral("http-500"), QStringLiteral("/alpha"),
                                  QStringLiteral("event-list-request")}));
    // Force false with events cached: the cache answers, nothing is sent.
    ServerResponse cached = fetch(false);
    EXPECT_FALSE(cached.statusCode);
    EXPECT_FALSE(cached.busy);
    EXPECT_EQ(eventsOf(cached), listed);
    EXPECT_EQ(alpha->getEventById(verein, kMeeting), listed.front());

    // Force absent: always asked. The failure empties the cache entry.
    ServerResponse failed = fetch(std::nullopt);
    EXPECT_FALSE(failed.isOk(QStringLiteral("test")));
    EXPECT_EQ(failed.statusCode, 500);
    EXPECT_TRUE(eventsOf(failed).empty());
    EXPECT_TRUE(alpha->eventCache.at(kVerein).empty());
    EXPECT_FALSE(alpha->getEventById(verein, kMeeting));

    // An empty cache does not answer, even with force false.
    ServerResponse refetched = fetch(false);
    ASSERT_TRUE(refetched.isOk(QStringLiteral("test"))) << errorOf(refetched);
    EXPECT_EQ(idsOf(eventsOf(refetched)), idsOf(listed));
    EXPECT_NE(eventsOf(refetched).front(), listed.front());
    // Force true asks again and replaces the cached events.
    ServerResponse forced = fetch(true);
    ASSERT_TRUE(forced.isOk(QStringLiteral("test")));
    EXPECT_NE(alpha->getEventById(verein, kMeeting), eventsOf(refetched).front());
    // A group never fetched has no cached events.
    EXPECT_FALSE(alpha->getEventById(*alpha->getGroupById(kJugend), kCamp));
}

TEST_F(Directory, EventDetailsCountStatusesAndSortTheVotings) {
    const std::shared_ptr<ApiServer> alpha = server(kAlpha);
    const std::shared_ptr<VotingEvent> meeting = listedEvent(alpha, kVerein, kMeeting);
    ASSERT_TRUE(meeting);
    ServerResponse details = QCoro::waitFor(meeting->sEventDetailsRequest(alpha, nullptr));
    ASSERT_TRUE(details.isOk(QStringLiteral("test"))) << errorOf(details);
    // Every voting once, whatever the event list brought before.
    EXPECT_EQ(
        idsOf(meeting->votings),
        (QStringList{
            QStringLiteral("satzung"), QStringLiteral("vorstand"), QStringLiteral("beirat"),
            QStringLiteral("projekte"), QStringLiteral("haushalt"), QStringLiteral("termin"),
            QStringLiteral("ort"), QStringLiteral("ehrenamt"), QStringLiteral("kassenpruefung"),
            QStringLiteral("entlastung"), QStringLiteral("logo"), QStringLiteral("vorsitz2024")}));
    // The counts are those of the votings shown, also where the server sends
    // counts of its own.
    EXPECT_EQ(meeting->votingCount.open, 7);
    EXPECT_EQ(meeting->votingCount.idle, 1);
    EXPECT_EQ(meeting->votingCount.closed, 1);
    EXPECT_EQ(meeting->votingCount.finished, 3);
    // Rules and results as the server publishes them.
    const auto haushalt = votingOf(*meeting, "haushalt");
    ASSERT_TRUE(haushalt && haushalt->commentRules);
    EXPECT_EQ(haushalt->commentRules->acceptance, 3);
    EXPECT_EQ(haushalt->commentRules->mandateValues, QList<qint64>{2});
    EXPECT_TRUE(haushalt->votingComment);
    const auto entlastung = votingOf(*meeting, "entlastung");
    ASSERT_TRUE(entlastung);
    EXPECT_EQ(entlastung->votingResult.participants, 31);
    EXPECT_EQ(entlastung->votingResult.valueByVote(QStringLiteral("1"), 1), 26);
    EXPECT_EQ(entlastung->votingResult.valueByVote(QStringLiteral("1"), -100), 1);
    EXPECT_DOUBLE_EQ(votingOf(*meeting, "logo")->votingResult.resistance(QStringLiteral("1")),
                     (0 * 12 + 1 * 8 + 2 * 4 + 3 * 2 + 4 * 1) / 27.0);

    // The camp's display data orders its votings against the server's order.
    const std::shared_ptr<VotingEvent> camp = listedEvent(alpha, kJugend, kCamp);
    ASSERT_TRUE(camp);
    ASSERT_TRUE(
        QCoro::waitFor(camp->sEventDetailsRequest(alpha, nullptr)).isOk(QStringLiteral("test")));
    const QStringList sorted{QStringLiteral("dauer"), QStringLiteral("ziel")};
    EXPECT_EQ(idsOf(camp->votings), sorted);
    EXPECT_EQ(camp->clientData.votingSortOrder, sorted);
    EXPECT_EQ(camp->votingCount.idle, 1);
    EXPECT_EQ(camp->votingCount.finished, 1);

    // The voting list keeps the server's order and leaves the counts alone.
    ServerResponse list = QCoro::waitFor(camp->sVotingListRequest(alpha, nullptr));
    ASSERT_TRUE(list.isOk(QStringLiteral("test"))) << errorOf(list);
    EXPECT_EQ(idsOf(camp->votings), (QStringList{QStringLiteral("ziel"), QStringLiteral("dauer")}));
    EXPECT_EQ(camp->votingCount.idle, 1);
    EXPECT_EQ(camp->votingCount.finished, 1);

    // An event the server does not know: its error, the event unchanged.
    auto missing = std::make_shared<VotingEvent>(QStringLiteral("verein/unbekannt"));
    ServerResponse refused = QCoro::waitFor(missing->sEventDetailsRequest(alpha, nullptr));
    EXPECT_EQ(refused.errorMessage(),
              QStringLiteral("[ERROR]: Server response: Unknown event (11)"));
    EXPECT_TRUE(missing->votings.empty());
}

}  // namespace
