#pragma once
// The sign-in to one event with a participation code: the event, the code
// field after the event's mask, the sign-in button that waits for right
// check characters, the way on without sign-in, and the notice for a
// deposited code that the profile could not decrypt.

#include "controllers/controller_lease.h"
#include "controllers/event/event_controller.h"
#include "ui/shell/page.h"

#include <memory>

class ApiServer;
class ButtonSubmit;
class ErrorMessageSnackBar;
class LoaderBox;
class QPushButton;
class TextFieldWidget;
class VotingEvent;

class EventLotPage : public Page {
    Q_OBJECT
public:
    // Bound to the event list's controller when that one opened the page for
    // `event`; otherwise (the home screen's code entry) to a controller of
    // its own for `server` with `event` as its current event.
    EventLotPage(std::shared_ptr<ApiServer> server, std::shared_ptr<VotingEvent> event,
                 QWidget* parent = nullptr);

    [[nodiscard]] EventController* controller() const { return controller_.get(); }
    [[nodiscard]] TextFieldWidget* codeField() const { return field_; }
    [[nodiscard]] ButtonSubmit* submitButton() const { return submit_; }
    // The card explaining an undecryptable deposited code, with its "Zurück".
    [[nodiscard]] QWidget* wrongLotCodeNotice() const { return notice_; }
    [[nodiscard]] ButtonSubmit* backButton() const { return back_; }
    [[nodiscard]] QPushButton* nextWithoutSignInButton() const { return next_; }
    [[nodiscard]] LoaderBox* loader() const { return loader_; }
    [[nodiscard]] ErrorMessageSnackBar* errorBar() const { return errorBar_; }

    void onShownAgain() override;

private:
    void redraw();
    [[nodiscard]] QWidget* _head() const;
    [[nodiscard]] QWidget* _lotCode();
    [[nodiscard]] QWidget* _submitLotCodeBtn();
    [[nodiscard]] QWidget* _wrongLotCodeExists();
    [[nodiscard]] QWidget* _nextWoRegister();

    std::shared_ptr<VotingEvent> event_;
    ControllerLease<EventController> controller_;
    LoaderBox* loader_ = nullptr;
    ErrorMessageSnackBar* errorBar_ = nullptr;
    QWidget* codeCard_ = nullptr;
    TextFieldWidget* field_ = nullptr;
    QWidget* submitCard_ = nullptr;
    ButtonSubmit* submit_ = nullptr;
    QWidget* notice_ = nullptr;
    ButtonSubmit* back_ = nullptr;
    QPushButton* next_ = nullptr;
};
