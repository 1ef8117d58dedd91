#pragma once
// A window as a screen reader meets it: the accessible tree under a widget,
// walked through the toolkit's accessibility interfaces, with every shown
// control a user can focus or press (a focusable pane that only scrolls its
// content is no control), and the controls a screen reader could
// not announce: without a name, or clickable without saying so (a plain
// pane or text without a press action).

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

struct AccessibleControl {
    QAccessibleInterface* element = nullptr;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    // Where it is, for messages: role, name and widget.
    QString where;
};

class AccessibleTree {
public:
    // Walks the tree under `top` as it is shown now.
    explicit AccessibleTree(QWidget* top);

    [[nodiscard]] const std::vector<AccessibleControl>& controls() const { return controls_; }
    // One line per control a screen reader could not announce properly.
    [[nodiscard]] QStringList faults() const;
    // Every shown element (controls or not) with exactly this name.
    [[nodiscard]] std::vector<QAccessibleInterface*> named(const QString& name) const;
    // The names of the shown elements of this role, in tree order.
    [[nodiscard]] QStringList names(QAccessible::Role role) const;

    [[nodiscard]] static QString roleName(QAccessible::Role role);

private:
    void walk(QAccessibleInterface* element, int depth);

    std::vector<QAccessibleInterface*> shown_;
    std::vector<AccessibleControl> controls_;
};
