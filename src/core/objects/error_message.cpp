/*
 * Derives the shown text from a failed answer; without an error message text and reason stay empty
 * and code stays 0, while the body is copied either way.
 */
#include "core/objects/error_message.h"

#include <utility>

ErrorMessage::ErrorMessage(ServerResponse response) : serverResponse(std::move(response)) {
    if (const auto error = serverResponse.errorMessage()) {
        if (serverResponse.rejectionCode != 0) {
            code = serverResponse.rejectionCode;
        }
        reason = serverResponse.rejectionReason.isEmpty() ? *error : serverResponse.rejectionReason;
        // Code 12 with the reason "Closed" gives "Closed (Code: 12)"; with code 0 the reason
        // stands alone.
        text = code != 0 ? reason + QStringLiteral(" (Code: %1)").arg(code) : reason;
    }
    if (serverResponse.body) {
        body = *serverResponse.body;
    }
}
