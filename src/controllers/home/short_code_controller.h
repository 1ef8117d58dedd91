#pragma once
// Evaluates the short code of the home screen's code field: finds the server
// it names among the offered servers and, when it names an event, fetches
// that event. The code card and the scanner are the page's part.

#include "core/objects/api_server.h"
#include "core/objects/error_message.h"
#include "core/objects/short_code.h"
#include "core/objects/voting_event.h"
#include "core/objects/wallet.h"
#include "core/protocol/server_response.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AppContext;

class ShortCodeController : public QObject {
    Q_OBJECT
public:
    using WalletSource = std::function<std::shared_ptr<Wallet>()>;
    using ServerListSource = std::function<QCoro::Task<std::vector<std::shared_ptr<ApiServer>>>()>;

    // Reads the current profile of the context's MainController and the
    // delivered server list.
    explicit ShortCodeController(const AppContext& context, QObject* parent = nullptr);
    // For a profile and a server list from elsewhere (tests, the command line).
    ShortCodeController(WalletSource wallet, ServerListSource serverList,
                        QObject* parent = nullptr);

    const QString tag = QStringLiteral("ShortCodeController");

    // The text of the code field.
    QString shortCodeTextController;
    // The answer of the last evaluation step.
    ServerResponse response;
    // Set by an evaluation whose code names them; every evaluation starts
    // by clearing them.
    std::shared_ptr<VotingEvent> event;
    std::shared_ptr<ApiServer> currentServer;
    ShortCode shortCode;
    // The server details request an evaluation starts for the server it
    // found; nobody needs to wait for it.
    std::optional<QCoro::Task<ServerResponse>> serverDetailsRequest;

    [[nodiscard]] bool urlCodeSubmitAllowed() const { return !shortCodeTextController.isEmpty(); }

    // Nothing when the code could be evaluated (currentServer and, when the
    // code names one, the event are then set); else what went wrong.
    [[nodiscard]] QCoro::Task<std::optional<ErrorMessage>> getShortCutEnvironment();

private:
    [[nodiscard]] ErrorMessage _fail(const QString& error);
    [[nodiscard]] QCoro::Task<std::optional<ErrorMessage>> _evaluate(
        std::shared_ptr<Wallet> wallet);
    void _takeServer(const std::shared_ptr<ApiServer>& entry, const Wallet& wallet);

    WalletSource wallet_;
    ServerListSource serverList_;
};
