#pragma once
// The registration screen of a server: the way into the server's automatic
// identity verification, the manual entry of a participant id and a
// verification code, and the way on without registering.

#include "controllers/controller_lease.h"
#include "controllers/server_user_manager/server_user_manager_controller.h"
#include "ui/shell/page.h"

#include <memory>

class ButtonSubmit;
class ErrorMessageSnackBar;
class LoaderBox;
class TextFieldWidget;

class ServerUserManagerPage : public Page {
    Q_OBJECT
public:
    // Registers a new ServerUserManagerController; it is released with the page.
    explicit ServerUserManagerPage(std::shared_ptr<ApiServer> server, QWidget* parent = nullptr);

    [[nodiscard]] ServerUserManagerController* controller() const { return controller_.get(); }
    [[nodiscard]] LoaderBox* loaderBox() const { return loader_; }
    [[nodiscard]] ErrorMessageSnackBar* errorBar() const { return errorBar_; }
    [[nodiscard]] TextFieldWidget* participantIdField() const { return participantId_; }
    [[nodiscard]] TextFieldWidget* verificationCodeField() const { return verificationCode_; }
    [[nodiscard]] ButtonSubmit* submitButton() const { return submit_; }

protected:
    void onFirstFrame() override;

private:
    [[nodiscard]] QWidget* _verificationCard();
    [[nodiscard]] QWidget* _manualCard();
    [[nodiscard]] QWidget* _skipCard();
    void _redraw();

    std::shared_ptr<ApiServer> server_;
    ControllerLease<ServerUserManagerController> controller_{Lease::fresh};
    LoaderBox* loader_ = nullptr;
    ErrorMessageSnackBar* errorBar_ = nullptr;
    QWidget* identityCreated_ = nullptr;
    QWidget* verificationCard_ = nullptr;
    QWidget* manualCard_ = nullptr;
    TextFieldWidget* participantId_ = nullptr;
    TextFieldWidget* verificationCode_ = nullptr;
    ButtonSubmit* submit_ = nullptr;
};
