#pragma once
// The only screen of a second instance: another running instance holds the
// profile store, so this one offers nothing but to close itself.

#include "ui/shell/page.h"

#include <functional>

class ButtonSub;

class IndexErrorPage : public Page {
    Q_OBJECT
public:
    // Ends the program with the given exit status; QCoreApplication::exit
    // unless replaced (tests must not end their own process).
    static std::function<void(int)> exitProgram;

    explicit IndexErrorPage(QWidget* parent = nullptr);

    [[nodiscard]] ButtonSub* closeButton() const { return close_; }

private:
    ButtonSub* close_ = nullptr;
};
