#pragma once
// Remembers which failed answer the error bar took up last and whether it was
// shown, so that a screen rebuilt many times with the same error shows the
// bar once, and a new failure (a new response id) shows it again. One
// instance, in the controller registry, is shared by every error bar.

#include "core/objects/error_message.h"
#include "core/protocol/server_response.h"

#include <QObject>
#include <QString>

#include <optional>

class ErrorMessageSnackBarController : public QObject {
    Q_OBJECT
public:
    // The registered instance, nullptr when there is none.
    [[nodiscard]] static ErrorMessageSnackBarController* to();

    // Takes up the error of a new response id.
    void initController(const std::optional<ServerResponse>& serverResponse,
                        const std::optional<ErrorMessage>& errorMessage);
    // The error was put on screen.
    void onSnackBar();

    // The show step: the message to show now; none when there is no error
    // or it was shown already (the bar then stays as it is).
    [[nodiscard]] std::optional<QString> messageToShow(
        const std::optional<ServerResponse>& serverResponse,
        const std::optional<ErrorMessage>& errorMessage);

    // The message as displayed: reason and code, else the answer's error.
    [[nodiscard]] static std::optional<QString> message(
        const std::optional<ServerResponse>& serverResponse,
        const std::optional<ErrorMessage>& errorMessage);
    // What the copy action puts on the clipboard: the raw answer when there
    // is one, else the displayed message.
    [[nodiscard]] static QString clipboardText(const std::optional<ServerResponse>& serverResponse,
                                               const std::optional<ErrorMessage>& errorMessage);

    QString lastShownResponseId;
    bool errorShown = false;
};
