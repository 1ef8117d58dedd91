#pragma once
// Remembers which control of a screen has the keyboard focus, so that it can
// be given back after the screen was covered or redrawn. When a redraw
// replaced the control, its successor gets the focus: the new control of the
// same object name at the same place among those of that name (or the
// control inside it that Tab reaches first).

#include <QPointer>
#include <QString>
#include <QWidget>

class QDialog;

#include <vector>

class FocusKeeper {
public:
    // Remembers the focus if it is in `screen`; else restore() does nothing.
    explicit FocusKeeper(QWidget* screen);

    [[nodiscard]] bool isHoldingFocus() const { return !focused_.isNull(); }
    // Gives the focus back; false when there is nothing to give it to.
    bool restore() const;

    // The control of the window that has (or, in an inactive window, last had) the focus.
    [[nodiscard]] static QWidget* focusIn(const QWidget* screen);

private:
    [[nodiscard]] QWidget* _successor() const;

    QPointer<QWidget> screen_;
    QPointer<QWidget> focused_;
    QString name_;
    // The controls of that name when the focus was taken, and the focused
    // one's place among them.
    std::vector<QPointer<QWidget>> before_;
    qsizetype place_ = -1;
};

// When `dialog` closes, the window it was opened over becomes the active one
// again. Window managers give the focus back to that window, but not always
// in time or at all (openbox under load left it to nobody), and a keyboard
// or screen reader user would then be left without a focus.
void activateOwnerOnClose(QDialog* dialog);
