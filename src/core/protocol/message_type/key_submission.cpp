/*
 * Builds the key-submission map. The credential goes in only when there is one, and of Event-Id
 * and Date exactly one is present.
 */
#include "core/protocol/message_type/key_submission.h"

#include "core/protocol/message_type/message_date.h"

Value keySubmission(const std::optional<QString>& credentialEnc,
                    const std::optional<QString>& eventId) {
    Value map = Value::object();
    map["Message-Type"] = "key-submission";
    if (credentialEnc) {
        map["Credential~"] = toValue(*credentialEnc);
    }
    if (eventId) {
        map["Event-Id"] = toValue(*eventId);
    } else {
        map["Date"] = messageDate();
    }
    return map;
}
