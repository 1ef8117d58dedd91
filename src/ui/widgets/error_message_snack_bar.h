#pragma once
// The error bar of a screen: a dark bar at the bottom of the screen with the
// error in red, a close icon and a button that copies the error to the
// clipboard. It takes no place in the screen's layout. The screen hands it
// its current error on every redraw; the bar shows each failed answer once
// (per response id), after the redraw, for a limited time: at least its
// duration plus the time to read the message, and never goes while the
// focus or the mouse is on it. Assistive tools hear it as a notification.

#include "controllers/controller_lease.h"
#include "core/objects/error_message.h"
#include "core/protocol/server_response.h"

#include <QFrame>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class ButtonSub;
class ErrorMessageSnackBarController;
class QLabel;
class QScrollArea;
class QToolButton;

class ErrorMessageSnackBar : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{20000};
    // Added to the duration for each character of the message.
    static constexpr std::chrono::milliseconds readingTimePerCharacter{60};

    // `screen` is the widget at whose bottom the bar appears; `duration` is
    // the least time it stays.
    explicit ErrorMessageSnackBar(QWidget* screen,
                                  std::chrono::milliseconds duration = defaultDuration);
    ~ErrorMessageSnackBar() override;

    // The screen's current error, given on each redraw; `onCloseCallback`
    // runs when the user closes the bar (screens clear their error there).
    void setError(std::optional<ServerResponse> serverResponse,
                  std::optional<ErrorMessage> errorMessage = std::nullopt,
                  std::function<void()> onCloseCallback = {});

    // The message the bar shows (or showed last).
    [[nodiscard]] QString message() const;
    [[nodiscard]] ButtonSub* copyButton() const { return copy_; }
    [[nodiscard]] QToolButton* closeButton() const { return close_; }

Q_SIGNALS:
    // The bar came up with a new error.
    void barShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStep();
    void hideUnlessInUse();
    void copyToClipboard();
    void closeBar();
    void place();

    QWidget* screen_;
    [[nodiscard]] ErrorMessageSnackBarController* controller();

    ControllerLease<ErrorMessageSnackBarController> controller_;
    std::chrono::milliseconds duration_;
    QTimer hideTimer_;
    QScrollArea* scroll_ = nullptr;
    QLabel* message_ = nullptr;
    QToolButton* close_ = nullptr;
    ButtonSub* copy_ = nullptr;
    std::optional<ServerResponse> serverResponse_;
    std::optional<ErrorMessage> errorMessage_;
    std::function<void()> onCloseCallback_;
    QString shownMessage_;
    bool showPending_ = false;
};
