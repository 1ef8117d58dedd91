/*
 * Decides whether an error text is due for display and which text that is. initController()
 * compares response ids with the last one taken up and clears the shown flag for a new one;
 * messageToShow() then hands out the text once and sets the flag. For a new failure
 * initController() therefore has to run first, or the flag left by the previous error holds the
 * text back.
 */
#include "controllers/error_bar/error_message_snack_bar_controller.h"

#include "core/services/controller_registry.h"
#include "core/utils/log.h"

namespace {

const QString kTag = QStringLiteral("ErrorMessageSnackBarController");

}  // namespace

ErrorMessageSnackBarController* ErrorMessageSnackBarController::to() {
    return ControllerRegistry::instance().find<ErrorMessageSnackBarController>();
}

void ErrorMessageSnackBarController::initController(
    const std::optional<ServerResponse>& serverResponse,
    const std::optional<ErrorMessage>& errorMessage) {
    // The response is looked at first; the ErrorMessage's id counts only when there is no response
    // or its id is already known.
    if (serverResponse && serverResponse->id != lastShownResponseId) {
        lastShownResponseId = serverResponse->id;
        errorShown = false;
    } else if (errorMessage && errorMessage->serverResponse.id != lastShownResponseId) {
        lastShownResponseId = errorMessage->serverResponse.id;
        errorShown = false;
    }
    Log::d(kTag, QStringLiteral("initController => INIT, ") + lastShownResponseId);
}

void ErrorMessageSnackBarController::onSnackBar() {
    Log::d(kTag, QStringLiteral("onSnackBar"));
    errorShown = true;
}

std::optional<QString> ErrorMessageSnackBarController::messageToShow(
    const std::optional<ServerResponse>& serverResponse,
    const std::optional<ErrorMessage>& errorMessage) {
    // Worked out before the flag is touched, so a call without any error text does not use up the
    // one display.
    const std::optional<QString> text = message(serverResponse, errorMessage);
    if (!text) {
        return std::nullopt;
    }
    Log::d(QStringLiteral("ServerErrorMessage"), QStringLiteral("show errorMessage"));
    if (errorShown) {
        return std::nullopt;
    }
    // Marked before the text is returned: a second call with the same error yields none.
    onSnackBar();
    return text;
}

std::optional<QString> ErrorMessageSnackBarController::message(
    const std::optional<ServerResponse>& serverResponse,
    const std::optional<ErrorMessage>& errorMessage) {
    // An ErrorMessage made from an answer without error has no text; the bar
    // then falls back to the response rather than showing an empty bar.
    if (errorMessage && !errorMessage->text.isEmpty()) {
        return errorMessage->text;
    }
    if (serverResponse) {
        return serverResponse->errorMessage();
    }
    return std::nullopt;
}

QString ErrorMessageSnackBarController::clipboardText(
    const std::optional<ServerResponse>& serverResponse,
    const std::optional<ErrorMessage>& errorMessage) {
    if (errorMessage && !errorMessage->body.isEmpty()) {
        return errorMessage->body;
    }
    if (serverResponse && serverResponse->body && !serverResponse->body->isEmpty()) {
        return *serverResponse->body;
    }
    // Reached when neither source has a raw body; without a message either, the result is an empty
    // string.
    return message(serverResponse, errorMessage).value_or(QString());
}
