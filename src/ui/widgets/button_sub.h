#pragma once
// A compact outlined button, as wide as its text, for secondary actions.

#include "ui/widgets/action_button.h"

class ButtonSub : public ActionButton {
    Q_OBJECT
public:
    explicit ButtonSub(const QString& text, QWidget* parent = nullptr);
};
