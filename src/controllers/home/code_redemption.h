#pragma once
// Redeems the code of the home screen's code field, typed or brought by a
// link: finds its server and event, takes the participation code when the
// profile has no account for the event yet, and names the screen to go on with.

#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/objects/error_message.h"
#include "core/objects/voting_event.h"
#include "core/services/app_context.h"
#include "core/services/interaction.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ShortCodeController;
class Wallet;

class CodeRedemption : public QObject {
    Q_OBJECT
public:
    enum class Screen {
        none,
        // The votings of the event's account.
        votingList,
        // The event's sign-in, for a code that named the event but no usable account.
        eventLot,
        // The server's events, for a code that named only a server.
        eventList,
    };

    struct Outcome {
        std::shared_ptr<Account> account;
        std::shared_ptr<ApiServer> server;
        std::shared_ptr<VotingEvent> event;
        Screen screen = Screen::none;
        // Why the code leads nowhere; none when a screen opens or the profile
        // was locked meanwhile.
        std::optional<ErrorMessage> error;
        // `error` is the server's refusal of the code or of the new keys.
        bool refused = false;
        // The code is used up: the field is emptied and the user's events are
        // fetched anew, also when then nothing can be opened.
        bool codeTaken = false;
    };

    // Dialogs go to the context's UI port.
    explicit CodeRedemption(const AppContext& context, QObject* parent = nullptr);

    // The server the user works with; its keys are checked again once the
    // code's server has answered. Unset: none.
    std::function<std::shared_ptr<ApiServer>()> workingServer;

    // Redeems the text of `codes`'s field. When the profile already holds other
    // credentials for the event the user is told so and the code is not redeemed.
    [[nodiscard]] QCoro::Task<Outcome> redeem(ShortCodeController* codes);
    // Fetches `server`'s details for the current profile and decrypts the
    // participant ids of its accounts; then the working server's key check.
    QCoro::Task<> requestServerData(std::shared_ptr<ApiServer> server);

Q_SIGNALS:
    // The code named a server (and an event): the error of an earlier code no
    // longer applies, while this one is still being redeemed.
    void codeEvaluated();

private:
    [[nodiscard]] Interaction* _ui() const;
    static void _chooseScreen(Outcome& outcome);

    const AppContext& context_;
};
