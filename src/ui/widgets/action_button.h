#pragma once
// A push button that runs one action when pressed and is enabled exactly
// when it has one: a screen that cannot act yet simply gives no action.

#include <QPushButton>

#include <functional>

class ActionButton : public QPushButton {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit ActionButton(QWidget* parent = nullptr);

    // An empty action disables the button.
    void setAction(Action action);
    [[nodiscard]] bool hasAction() const { return bool(action_); }

protected:
    // Subclasses that add their own conditions for being enabled override this.
    virtual void updateEnabled();

private:
    Action action_;
};
