#pragma once
// An event on a voting server, the frame of its votings: what the server
// publishes about it and the requests that fill it.

#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/objects/client_data.h"
#include "core/objects/lot_code_rules.h"
#include "core/objects/voting.h"
#include "core/objects/voting_count.h"
#include "core/protocol/server_response.h"
#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class VotingEvent : public std::enable_shared_from_this<VotingEvent> {
public:
    // A new event known by id alone; its date is now.
    explicit VotingEvent(QString id = {});

    QString id;
    QString name;
    std::optional<QDateTime> date;
    bool lotCodeDeposited = false;
    LotCodeRules lotCodeRules;
    VotingCount votingCount;
    ClientData clientData;
    std::vector<std::shared_ptr<Voting>> votings;

    // Reads a server's event map into `event`, or into a new event when
    // `event` is null, and yields that event. Values of the wrong kind fail
    // the read; client data that cannot be read is replaced by empty data.
    [[nodiscard]] static Result<std::shared_ptr<VotingEvent>> fromMap(
        const Value& map, std::shared_ptr<VotingEvent> event = nullptr);

    // Refills this event and its votings from the server's event details and
    // counts the votings per status. An event owned by a shared_ptr keeps
    // itself alive while the request runs. `account` may be null.
    [[nodiscard]] QCoro::Task<ServerResponse> sEventDetailsRequest(
        std::shared_ptr<ApiServer> server, std::shared_ptr<Account> account);
    // Replaces the votings by the server's list of all votings, in its order.
    [[nodiscard]] QCoro::Task<ServerResponse> sVotingListRequest(std::shared_ptr<ApiServer> server,
                                                                 std::shared_ptr<Account> account);

    // Brings the votings named in the client data's sort order to the front.
    void _sortVotingList();
    void updateClientDataVotingOrder();

    // Reads the body of an event details answer into this event; an answer
    // that cannot be read leaves the event unchanged.
    [[nodiscard]] Status _readDetails(const Value& body);

private:
    void _countStatus(const QString& status);
};
