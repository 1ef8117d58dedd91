#pragma once
// The only screen when the profile store cannot be opened: another running
// instance holds it, or it is damaged. Without the store the program can do
// nothing but close itself.

#include "ui/shell/page.h"

#include <QString>

#include <functional>

class ButtonSub;

class IndexErrorPage : public Page {
    Q_OBJECT
public:
    // Ends the program with the given exit status; QCoreApplication::exit
    // unless replaced (tests must not end their own process).
    static std::function<void(int)> exitProgram;

    // An empty `message` is that of a second instance; `cause`, when given,
    // is shown under it in small type.
    explicit IndexErrorPage(const QString& message = {}, const QString& cause = {},
                            QWidget* parent = nullptr);

    [[nodiscard]] ButtonSub* closeButton() const { return close_; }

private:
    ButtonSub* close_ = nullptr;
};
