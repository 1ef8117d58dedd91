#pragma once
// The event list of one server and the sign-in to one of its events with a
// participation code: the group, the three filters, the list they leave and
// the redemption of the typed code. Navigation is the screen's part.

#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/group.h"
#include "objects/server_response.h"
#include "objects/voting_event.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

class EventController : public QObject {
    Q_OBJECT
public:
    explicit EventController(QObject* parent = nullptr);

    const QString tag = QStringLiteral("EventController");

    ServerResponse serverResponse;
    std::shared_ptr<ApiServer> apiServer;
    std::shared_ptr<Account> votingAccount;
    Group selectedGroup;
    std::shared_ptr<VotingEvent> currentEvent;
    std::vector<std::shared_ptr<VotingEvent>> events;
    bool eventFilterOpen = true;
    bool eventFilterClosed = false;
    bool eventFilterWithLotCode = false;
    // The text of the participation code field, with the mask's separators.
    QString lotCodeTextController;

    void initController(std::shared_ptr<ApiServer> server);
    // Chooses the group and fetches its events; the empty group does nothing.
    QCoro::Task<> onGroupsChanges(Group group);
    [[nodiscard]] QCoro::Task<ServerResponse> requestEvents(Group group,
                                                            std::optional<bool> force = {});

    void onEventFilterOpen(bool value);
    void onEventFilterClosed(bool value);
    void onEventFilterWithLotCode(bool value);

    // The events of the selected group that the filters let through, in order.
    [[nodiscard]] std::vector<std::shared_ptr<VotingEvent>> activeEventsForGroup() const;
    // The current profile's account for the event on this server; null when none.
    [[nodiscard]] std::shared_ptr<Account> accountForEvent(const VotingEvent& event) const;
    // The account exists and holds its keys (or both encrypted keys).
    [[nodiscard]] bool hasValidAccount(const VotingEvent& event) const;
    // Votings open in the event's list that its valid account has not voted
    // in yet: the "neu" count is the event's open count minus the voted ones.
    [[nodiscard]] qint64 newVotingsCount(const VotingEvent& event) const;

    // Whether the sign-in may be started.
    [[nodiscard]] bool votingAllowNext() const;
    // Whether the typed code has the pattern's length and right check characters.
    [[nodiscard]] bool _checkLotCodeField() const;
    // Redeems the typed code for `currentEvent`; true when the profile now
    // holds an account for it, else `serverResponse` carries the error.
    QCoro::Task<bool> onEventLotCodeSubmit();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] static bool _hasOpenVotings(const VotingEvent& event);
};
