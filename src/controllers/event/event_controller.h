#pragma once
// The event list of one server and the sign-in to one of its events with a
// participation code: the group, the three filters, the list they leave, the
// redemption of the typed code and the way from the list to the votings.

#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/objects/group.h"
#include "core/objects/mode.h"
#include "core/objects/voting_event.h"
#include "core/protocol/server_response.h"
#include "core/services/app_context.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class EventController : public QObject {
    Q_OBJECT
public:
    // Which accounts the profile holds for the events of one group: with an
    // encrypted key (usable), without one (markers of deposited codes that
    // could not be decrypted), both kinds or none.
    enum class GroupAccounts { none, withKeys, withoutKeys, both };

    explicit EventController(const AppContext& context, QObject* parent = nullptr);

    const QString tag = QStringLiteral("EventController");

    ServerResponse serverResponse;
    std::shared_ptr<ApiServer> apiServer;
    Mode mode = Mode::event;
    // The account of the event last opened for voting, sent with every
    // event list request.
    std::shared_ptr<Account> votingAccount;
    Group selectedGroup = emptyGroup();
    // The row drawn highlighted: the event tapped last.
    std::shared_ptr<VotingEvent> highlightedEvent;
    std::shared_ptr<VotingEvent> currentEvent;
    std::vector<std::shared_ptr<VotingEvent>> events;
    bool eventFilterOpen = true;
    bool eventFilterClosed = false;
    bool eventFilterWithLotCode = false;
    // The text of the participation code field, with the mask's separators.
    QString lotCodeTextController;

    // The state of "no group chosen": id and name empty.
    [[nodiscard]] static Group emptyGroup();

    // Takes the server (sharing the profile's accounts on it) and restores
    // the group last chosen for it.
    void initController(std::shared_ptr<ApiServer> server);
    // After the list was first shown: fetches the events of the restored group.
    QCoro::Task<> onPostFrameCallback();
    // Chooses the group, remembers it for the server and fetches its events;
    // the empty group does nothing.
    QCoro::Task<> onGroupsChanges(Group group);
    [[nodiscard]] QCoro::Task<ServerResponse> requestEvents(Group group,
                                                            std::optional<bool> force = {});
    // Renews the server's groups and the selected group's events.
    QCoro::Task<> onRefresh();

    void onEventFilterOpen(bool value);
    void onEventFilterClosed(bool value);
    void onEventFilterWithLotCode(bool value);
    void updateEventFilter();

    // The events of the selected group that the filters let through, in order.
    [[nodiscard]] std::vector<std::shared_ptr<VotingEvent>> activeEventsForGroup() const;
    // The current profile's account for the event on this server; null when none.
    [[nodiscard]] std::shared_ptr<Account> accountForEvent(const VotingEvent& event) const;
    // The account exists and holds its keys (or both encrypted keys).
    [[nodiscard]] bool hasValidAccount(const VotingEvent& event) const;
    // Votings open in the event's list that its valid account has not voted
    // in yet: the "neu" count is the event's open count minus the voted ones.
    [[nodiscard]] qint64 newVotingsCount(const VotingEvent& event) const;
    // The accounts of the group's events: those whose event id begins with
    // the group's id and "/" (or is the group's id).
    [[nodiscard]] GroupAccounts groupAccounts(const Group& group) const;

    // The sign-in screen for the event, bound to this controller; resumes
    // when the screen (or the voting list that replaced it) was closed.
    QCoro::Task<> goToVotingLotPage(std::shared_ptr<VotingEvent> event);
    // The voting list of the event, with the profile's account when there is
    // one. Coming back without an account and without a passing code closes
    // the screen below as well (the sign-in screen the user went on from).
    QCoro::Task<> goToVotingPage(std::shared_ptr<VotingEvent> event);

    void updateMe();

    // Whether the sign-in may be started.
    [[nodiscard]] bool votingAllowNext() const;
    // The code field changed to `text`.
    void onInputChanged(QString text);
    // Redeems the typed code for `currentEvent`. On success the voting list
    // replaces the top screen (the sign-in screen) and the result is true;
    // else `serverResponse` carries the error. A second call while one runs
    // is ignored (false).
    QCoro::Task<bool> onEventLotCodeSubmit();

Q_SIGNALS:
    void changed();

private:
    // Whether the typed code has the pattern's length and right check characters.
    [[nodiscard]] bool _checkLotCodeField() const;
    [[nodiscard]] static bool _hasOpenVotings(const VotingEvent& event);
    void _takeEvents();

    bool submitting_ = false;

    const AppContext& context_;
};
