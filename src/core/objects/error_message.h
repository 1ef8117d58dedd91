#pragma once
// What the error bar shows for a failed answer: the rejection reason with its
// code, or the answer's error message, and the raw answer text for copying.

#include "core/protocol/server_response.h"

#include <QString>

class ErrorMessage {
public:
    explicit ErrorMessage(ServerResponse serverResponse);

    ServerResponse serverResponse;
    QString text;
    int code = 0;
    QString reason;
    QString body;
};
