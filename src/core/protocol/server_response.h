#pragma once
// The outcome of one request to a voting server, and the status object that
// screens keep while a request is under way. `isOk` judges whether the answer
// can be used and, when not, leaves the cause in the error message.

#include "core/protocol/value.h"

#include <QString>

#include <any>
#include <optional>

class ServerResponse {
public:
    QString id;
    std::optional<QString> requestBody;
    std::optional<int> statusCode;
    std::optional<QString> statusText;
    std::optional<QString> body;
    std::optional<Value> bodyMap;
    bool busy = false;
    int rejectionCode = 0;
    QString rejectionReason;
    // What the requesting operation parsed from the answer (events, participant data).
    std::any result;
    // Set when the answer to a signed request failed the server signature check.
    bool signatureFailed = false;

    // The state a screen shows from the moment it starts an operation: a new id, busy.
    [[nodiscard]] static ServerResponse busyResponse();

    // Parses the answer text into `bodyMap`; on failure sets the error message
    // and the status code 999.
    std::optional<Value> fillBodyMap(const std::optional<QString>& answer);

    // Whether the answer is usable. `loc` names the caller in the log only.
    // A failed answer gets its error message (and a new id) on every call.
    [[nodiscard]] bool isOk(const QString& loc);

    // "[ERROR]: " + the stored error; none when there is none.
    [[nodiscard]] std::optional<QString> errorMessage() const;
    // Stores the error and gives the answer a new id. An error on an answer
    // without a status code makes it a 400.
    void setErrorMessage(const std::optional<QString>& message);

private:
    bool _rejectionNotice(const Value& map);
    bool _failureNotice(const Value& map, const QString& loc);

    std::optional<QString> errorMessage_;
};
