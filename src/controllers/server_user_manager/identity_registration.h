#pragma once
// Registers the profile's own account on a server, for the automatic
// verification, the manual entry and the command line alike: submits its
// keys with a participant id and a credential, keeps the profile as it was
// when the server refuses, and stores it when the server accepts.

#include "core/objects/api_server.h"
#include "core/protocol/server_response.h"
#include "core/services/app_context.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

struct IdentityRegistration {
    // The server's answer; when the profile could not be stored, it carries
    // that failure as its error.
    ServerResponse answer;
    // The server holds the account's keys under the participant id now.
    bool accepted = false;
    // The stored profile holds the participant id.
    bool stored = false;

    [[nodiscard]] bool done() const { return accepted && stored; }
};

// `location` names the caller in the log. When the profile cannot be stored
// after the server accepted, the user is told so and may try again, as often
// as they like. `context` is the program's, which outlives the request.
[[nodiscard]] QCoro::Task<IdentityRegistration> registerOwnIdentity(
    const AppContext& context, std::shared_ptr<ApiServer> server, QString participantId,
    std::optional<QString> credential, QString location);

// What the user is told when the server took the keys but the profile could
// not be stored.
[[nodiscard]] QString profileNotStoredText(const QString& host);
