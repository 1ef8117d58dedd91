/*
 * Turns the text of a server's answer into a map and decides whether the answer is a success.
 * fillBodyMap has to run before isOk, which fails as long as bodyMap is empty. isOk tests
 * signature, status, body, map and message type in that order and stops at the first failure. Both
 * record failures in the shared error message, id and status code, so a call to isOk changes the
 * object.
 */
#include "core/protocol/server_response.h"

#include "core/crypt/s_util.h"
#include "core/protocol/yaml_converter.h"
#include "core/utils/log.h"

#include <limits>

namespace {

const QString kTag = QStringLiteral("ServerResponse");

// The text form of an answer value: texts as they are, everything else as
// its JSON text ("null" for none).
QString textOf(const Value& value) {
    if (value.is_string()) {
        return toQString(value);
    }
    return QString::fromStdString(jsonText(value));
}

// A rejection code must be an integer; servers that send it as a numeric text
// or a whole real still get their code shown. Anything else reads as 0.
int rejectionCodeOf(const Value& value) {
    constexpr auto kMax = std::numeric_limits<int>::max();
    constexpr auto kMin = std::numeric_limits<int>::min();
    // Unsigned numbers also pass the next test, so they are taken first and compared as unsigned;
    // a code that does not fit an int reads as 0.
    if (value.is_number_unsigned()) {
        const auto code = value.get<std::uint64_t>();
        return code <= std::uint64_t(kMax) ? int(code) : 0;
    }
    if (value.is_number_integer()) {
        const auto code = value.get<std::int64_t>();
        return code >= kMin && code <= kMax ? int(code) : 0;
    }
    if (value.is_number_float()) {
        const double code = value.get<double>();
        // The range is tested before the cast, since converting a double outside int's range is
        // undefined; NaN fails the comparisons too. 3.0 gives 3, while 3.5 gives 0.
        const bool whole = code >= kMin && code <= kMax && code == double(int(code));
        return whole ? int(code) : 0;
    }
    if (value.is_string()) {
        bool ok = false;
        // The whole trimmed text must be a number: " 12 " gives 12, "12a" gives 0.
        const int code = toQString(value).trimmed().toInt(&ok);
        return ok ? code : 0;
    }
    return 0;
}

}  // namespace

ServerResponse ServerResponse::busyResponse() {
    ServerResponse response;
    response.id = SUtil::createUuid();
    response.busy = true;
    return response;
}

std::optional<Value> ServerResponse::fillBodyMap(const std::optional<QString>& answer) {
    bodyMap.reset();
    QString error;
    if (!answer) {
        error = QStringLiteral("no answer text");
    } else if (auto parsed = YamlConverter::_toMap(*answer); !parsed) {
        error = parsed.error();
    } else if (parsed->is_object()) {
        bodyMap = std::move(parsed).value();
        // Looked up in bodyMap because parsed has been moved from. On a key of the wrong kind the
        // map stays filled, but the answer is still marked as unreadable below.
        const auto key = bodyMap->find("Public-Key");
        if (key != bodyMap->end() && !key->is_string() && !key->is_null()) {
            error = QStringLiteral("Public-Key is not a text");
        }
    } else if (parsed->is_array()) {
        // A bare list is wrapped under "list", so that later readers always find a map.
        bodyMap = Value::object();
        (*bodyMap)["list"] = std::move(parsed).value();
    } else {
        error = QStringLiteral("Wrong Server Response, ist weder Liste noch Map");
    }
    if (!error.isEmpty()) {
        Log::w(kTag, QStringLiteral("fillBodyMap: the answer is not readable: ") + error);
        setErrorMessage(QStringLiteral("Could not convert server's YAML message:\n ") + error);
        // Set after setErrorMessage, which may fill in 400, and set even over a 200, so that isOk
        // turns the answer away.
        statusCode = 999;
    }
    return bodyMap;
}

bool ServerResponse::isOk(const QString& loc) {
    // Returns before anything else is touched, so an error message recorded earlier stays.
    if (signatureFailed) {
        return false;
    }
    if (!statusCode && statusText) {
        // The client refused the exchange itself; the status text says why,
        // and no status is made up for it, so the cause stays on every call.
        errorMessage_ = *statusText;
        // setErrorMessage is bypassed here because it would fill in status 400, so the new id that
        // goes with a message is made by hand.
        id = SUtil::createUuid();
        Log::w(kTag, QStringLiteral("ServerResponse.isOk() - refused: ") + *statusText +
                         QStringLiteral(" - loc:") + loc);
        return false;
    }
    if (!statusCode) {
        setErrorMessage(QStringLiteral("statusCode is Null!"));
        Log::w(kTag, QStringLiteral("ServerResponse.isOk() - statusCode is Null! - loc:") + loc);
        return false;
    }
    if (*statusCode != 200) {
        const QString text = QStringLiteral("statusCode is: %1!").arg(*statusCode);
        setErrorMessage(text);
        Log::w(kTag,
               QStringLiteral("ServerResponse.isOk() - ") + text + QStringLiteral(" - loc:") + loc);
        return false;
    }
    if (!body) {
        setErrorMessage(QStringLiteral("body is Null!"));
        Log::w(kTag, QStringLiteral("ServerResponse.isOk() - body is Null! - loc:") + loc);
        return false;
    }
    if (!bodyMap) {
        setErrorMessage(QStringLiteral("bodyMap is Null!"));
        Log::w(kTag, QStringLiteral("ServerResponse.isOk() - bodyMap is Null! - loc:") + loc);
        return false;
    }
    const Value& map = *bodyMap;
    // A map that names no message type counts as success; a wrapped list is such a case.
    if (!map.is_object() || !map.contains("Message-Type")) {
        Log::w(kTag, QStringLiteral("No Message-Type found... - loc:") + loc);
        return true;
    }
    // Status 200 only covers the transport: the server can still refuse or fail in the message
    // itself.
    const Value& type = map["Message-Type"];
    if (type == "rejection-notice") {
        return _rejectionNotice(map);
    }
    if (type == "failure-notice") {
        return _failureNotice(map, loc);
    }
    return true;
}

// Keeps code and reason in their own fields besides the message text. A missing code reads as 0
// and a missing or null reason as empty; code "17" with reason "closed" gives "closed (17)". The
// result is false so that isOk can pass it on.
bool ServerResponse::_rejectionNotice(const Value& map) {
    const auto code = map.find("Rejection-Code");
    rejectionCode = code == map.end() ? 0 : rejectionCodeOf(*code);
    const auto reason = map.find("Rejection-Reason");
    rejectionReason = reason == map.end() || reason->is_null() ? QString() : textOf(*reason);
    const QString cause = rejectionReason + QStringLiteral(" (%1)").arg(rejectionCode);
    setErrorMessage(QStringLiteral("Server response: ") + cause);
    Log::w(kTag, QStringLiteral("Rejection-Reason: ") + cause);
    return false;
}

bool ServerResponse::_failureNotice(const Value& map, const QString& loc) {
    const auto description = map.find("Failure-Description");
    // A missing description and a null one both read "null".
    const QString text = description == map.end() ? QStringLiteral("null") : textOf(*description);
    setErrorMessage(QStringLiteral("ServerResponse: Failure-Description: ") + text);
    Log::w(kTag, QStringLiteral("ServerResponse: .isOk() - Message-Type: 'failure-notice' found! - "
                                "Description: ") +
                     text + QStringLiteral(" - loc:") + loc);
    return false;
}

std::optional<QString> ServerResponse::errorMessage() const {
    if (!errorMessage_) {
        return std::nullopt;
    }
    // The prefix is added on reading only; the stored text stays without it.
    return QStringLiteral("[ERROR]: ") + *errorMessage_;
}

void ServerResponse::setErrorMessage(const std::optional<QString>& message) {
    errorMessage_ = message;
    id = SUtil::createUuid();
    // A status already present is kept, and clearing the message with nullopt sets none. The id is
    // renewed in either case.
    if (!statusCode && message) {
        statusCode = 400;
    }
}
