#pragma once
// The base of cards and list rows that act when tapped: a click (pressed and
// released on it) or Space/Enter while it has the focus runs the tap action.
// Without an action it takes neither clicks nor the focus. A card whose
// action has a button of its own leaves the focus to that button (NoFocus):
// to assistive tools it is then a frame, not a second button.

#include <QWidget>

#include <functional>

class TappableWidget : public QWidget {
    Q_OBJECT
public:
    explicit TappableWidget(std::function<void()> onTap, QWidget* parent = nullptr);

    [[nodiscard]] bool isTappable() const { return bool(onTap_); }
    // Runs the tap action, as a click does (assistive tools press through it).
    void tap();

protected:
    // The mouse button is held down on it: for the pressed look.
    [[nodiscard]] bool isPressed() const { return pressed_; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onTap_;
    bool pressed_ = false;
};
