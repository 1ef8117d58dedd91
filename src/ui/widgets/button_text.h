#pragma once
// The text of a button, menu entry or check box as the program means it.

#include <QString>

// Buttons, menu entries and check boxes read "&" as the mark of a shortcut
// letter (and "& " as a shortcut on the blank): every "&" is doubled, so
// that it is shown as it is.
[[nodiscard]] QString buttonText(QString text);
