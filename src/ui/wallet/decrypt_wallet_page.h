#pragma once
// The screen that asks for the password of a profile and hands the unlocked
// profile back to the screen that opened it.

#include "controllers/controller_lease.h"
#include "ui/shell/page.h"

#include <memory>

class ButtonSubmit;
class DecryptWalletController;
class TextFieldWidget;
class Wallet;

class DecryptWalletPage : public Page {
    Q_OBJECT
public:
    explicit DecryptWalletPage(std::shared_ptr<Wallet> wallet, QWidget* parent = nullptr);
    ~DecryptWalletPage() override;

    // Null once the controller is gone (the registry was reset).
    [[nodiscard]] DecryptWalletController* controller() const;
    // "Passwort eingeben (" + the profile's name or participant id + ")".
    [[nodiscard]] static QString titleFor(const std::shared_ptr<Wallet>& wallet);

private:
    void _onSubmit();
    void _redraw();

    ControllerLease<DecryptWalletController> controller_;
    TextFieldWidget* password_ = nullptr;
    ButtonSubmit* submit_ = nullptr;
};
