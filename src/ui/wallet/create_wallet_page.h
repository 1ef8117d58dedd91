#pragma once
// The screen that makes a new profile: a name and the password twice; once
// made, a note to keep the password safe (or that there is none) and the way
// to a new home screen.

#include "controllers/controller_lease.h"
#include "ui/shell/page.h"

class ButtonMain;
class CreateWalletController;
class QLabel;
class TextFieldWidget;

class CreateWalletPage : public Page {
    Q_OBJECT
public:
    explicit CreateWalletPage(QWidget* parent = nullptr);
    ~CreateWalletPage() override;

    // Null once the controller is gone (the registry was reset).
    [[nodiscard]] CreateWalletController* controller() const;

private:
    [[nodiscard]] QWidget* _introCard();
    [[nodiscard]] QWidget* _fieldsCard();
    [[nodiscard]] QWidget* _createdCard();
    void _onFieldChanged();
    void _onEncrypt();
    void _redraw();

    ControllerLease<CreateWalletController> controller_;
    QWidget* introCard_ = nullptr;
    QWidget* fieldsCard_ = nullptr;
    QWidget* createdCard_ = nullptr;
    TextFieldWidget* name_ = nullptr;
    TextFieldWidget* password_ = nullptr;
    TextFieldWidget* repeat_ = nullptr;
    QLabel* fatalError_ = nullptr;
    QLabel* createdText_ = nullptr;
    QWidget* understood_ = nullptr;
    ButtonMain* finish_ = nullptr;
};
