#pragma once
// The screens that controllers open through the UI port, one small struct per
// screen with what the screen needs. The window turns them into pages, the
// command-line client into its prompts.
//
// What a screen hands back when it closes (std::any): the unlock and import
// screens a std::shared_ptr<Wallet> (nothing when the user left without one);
// the others nothing the opener looks at.

#include "core/services/interaction.h"

#include <QString>

#include <memory>
#include <utility>

class Account;
class ApiServer;
class VotingEvent;
class Voting;
class Wallet;

// The home screen; the window builds a new one whenever the stack is
// replaced by it.
struct IndexPageRequest : PageRequest {
    [[nodiscard]] QString pageName() const override { return QStringLiteral("IndexPage"); }
};

// The only screen when the profile store cannot be opened: another instance
// holds it (the default), or it is damaged or unreadable; `message` then says
// so with its path, and `cause` is the technical reason.
struct IndexErrorPageRequest : PageRequest {
    IndexErrorPageRequest() = default;
    IndexErrorPageRequest(QString message, QString cause)
        : message(std::move(message)), cause(std::move(cause)) {}
    [[nodiscard]] QString pageName() const override { return QStringLiteral("IndexErrorPage"); }

    QString message;
    QString cause;
};

// A new profile with name and password; the screen makes it current itself.
struct CreateWalletPageRequest : PageRequest {
    [[nodiscard]] QString pageName() const override { return QStringLiteral("CreateWalletPage"); }
};

// Reads an exported profile from a file and hands back the unlocked wallet.
struct ImportWalletPageRequest : PageRequest {
    [[nodiscard]] QString pageName() const override { return QStringLiteral("ImportWalletPage"); }
};

// Asks for the password of `wallet` and hands back the unlocked wallet.
struct DecryptWalletPageRequest : PageRequest {
    explicit DecryptWalletPageRequest(std::shared_ptr<Wallet> wallet) : wallet(std::move(wallet)) {}
    [[nodiscard]] QString pageName() const override { return QStringLiteral("DecryptWalletPage"); }

    std::shared_ptr<Wallet> wallet;
};

// Server selection; the screen sets the home controller's server itself.
struct ApiServerPageRequest : PageRequest {
    [[nodiscard]] QString pageName() const override { return QStringLiteral("ApiServerPage"); }
};

// The groups and events of a server.
struct EventListPageRequest : PageRequest {
    explicit EventListPageRequest(std::shared_ptr<ApiServer> server) : server(std::move(server)) {}
    [[nodiscard]] QString pageName() const override { return QStringLiteral("EventListPage"); }

    std::shared_ptr<ApiServer> server;
};

// Registration of the profile's keys on a server.
struct ServerUserManagerPageRequest : PageRequest {
    explicit ServerUserManagerPageRequest(std::shared_ptr<ApiServer> server)
        : server(std::move(server)) {}
    [[nodiscard]] QString pageName() const override {
        return QStringLiteral("ServerUserManagerPage");
    }

    std::shared_ptr<ApiServer> server;
};

// The automatic identity verification on a server, through its
// verification service in a browser window.
struct KeyManagerPageRequest : PageRequest {
    explicit KeyManagerPageRequest(std::shared_ptr<ApiServer> server) : server(std::move(server)) {}
    [[nodiscard]] QString pageName() const override { return QStringLiteral("KeyManagerPage"); }

    std::shared_ptr<ApiServer> server;
};

// The votings of an event, for the event account that takes part in it.
struct VotingListPageRequest : PageRequest {
    VotingListPageRequest(std::shared_ptr<Account> account, std::shared_ptr<ApiServer> server,
                          std::shared_ptr<VotingEvent> event)
        : account(std::move(account)), server(std::move(server)), event(std::move(event)) {}
    [[nodiscard]] QString pageName() const override { return QStringLiteral("VotingListPage"); }

    std::shared_ptr<Account> account;
    std::shared_ptr<ApiServer> server;
    std::shared_ptr<VotingEvent> event;
};

// The sign-in to an event with a participation code typed there. The screen
// sets up the event controller for the server with `event` as its current event.
struct EventLotPageRequest : PageRequest {
    EventLotPageRequest(std::shared_ptr<ApiServer> server, std::shared_ptr<VotingEvent> event)
        : server(std::move(server)), event(std::move(event)) {}
    [[nodiscard]] QString pageName() const override { return QStringLiteral("EventLotPage"); }

    std::shared_ptr<ApiServer> server;
    std::shared_ptr<VotingEvent> event;
};

// The ballot of one voting, filled in and sent by the event account.
struct VotingPageRequest : PageRequest {
    VotingPageRequest(std::shared_ptr<ApiServer> server, std::shared_ptr<Account> account,
                      std::shared_ptr<Voting> voting, std::shared_ptr<VotingEvent> event)
        : server(std::move(server)),
          account(std::move(account)),
          voting(std::move(voting)),
          event(std::move(event)) {}
    [[nodiscard]] QString pageName() const override { return QStringLiteral("VotingPage"); }

    std::shared_ptr<ApiServer> server;
    std::shared_ptr<Account> account;
    std::shared_ptr<Voting> voting;
    std::shared_ptr<VotingEvent> event;
};

// The published result of a finished voting.
struct VotingResultPageRequest : PageRequest {
    VotingResultPageRequest(std::shared_ptr<Voting> voting, std::shared_ptr<VotingEvent> event)
        : voting(std::move(voting)), event(std::move(event)) {}
    [[nodiscard]] QString pageName() const override { return QStringLiteral("VotingResultPage"); }

    std::shared_ptr<Voting> voting;
    std::shared_ptr<VotingEvent> event;
};

// Name, version and the documents delivered with the program.
struct AboutPageRequest : PageRequest {
    [[nodiscard]] QString pageName() const override { return QStringLiteral("AboutPage"); }
};

// The program's revision against the newest one on the update server.
struct AppUpdatePageRequest : PageRequest {
    [[nodiscard]] QString pageName() const override { return QStringLiteral("AppUpdatePage"); }
};
