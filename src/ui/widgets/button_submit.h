#pragma once
// The button that starts a request: enabled only while the request is
// allowed, not running and an action is given; while it runs, a small busy
// indicator spins over the label.

#include "ui/widgets/button_main.h"

class BusyIndicator;
class QLabel;

class ButtonSubmit : public ButtonMain {
    Q_OBJECT
public:
    explicit ButtonSubmit(const QString& text, Style style = styleDefault,
                          QWidget* parent = nullptr);

    void setAllowed(bool allowed);
    void setBusy(bool busy);
    [[nodiscard]] bool isAllowed() const { return allowed_; }
    [[nodiscard]] bool isBusy() const { return busy_; }

    [[nodiscard]] QLabel* label() const { return label_; }
    [[nodiscard]] BusyIndicator* busyIndicator() const { return indicator_; }

protected:
    void updateEnabled() override;

private:
    ButtonSubmit(QWidget* content, const QString& text, Style style, QWidget* parent);

    QLabel* label_ = nullptr;
    BusyIndicator* indicator_ = nullptr;
    bool allowed_ = false;
    bool busy_ = false;
};
