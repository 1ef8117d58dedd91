/*
 * Walks the accessible elements under a widget once, in the constructor, and keeps two lists from
 * that walk: all the elements reached and, among them, the controls. The later queries read these
 * lists and don't walk again, so widgets added afterwards are absent. The lists hold plain
 * interface pointers that the queries call again, so the widgets must outlive the use of the tree.
 * The helpers at the top decide from role, actions and cursor what counts as a control, and the
 * fault check reuses them.
 */
#include "support/gui/accessible_tree.h"

#include <QAbstractButton>
#include <QMetaEnum>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

// A tree deeper than this is a cycle.
constexpr int kMaxDepth = 200;

// Roles that say by themselves that the element can be used.
constexpr std::array kControlRoles = {
    QAccessible::Button,   QAccessible::CheckBox,     QAccessible::RadioButton,
    QAccessible::ComboBox, QAccessible::EditableText, QAccessible::Link,
    QAccessible::PageTab,  QAccessible::MenuItem,     QAccessible::SpinBox,
    QAccessible::Slider,   QAccessible::ButtonMenu,   QAccessible::ButtonDropDown,
};

// Roles that a clickable element must not have: a screen reader announces
// them as something to read, not to press.
constexpr std::array kPassiveRoles = {
    QAccessible::NoRole,     QAccessible::Client,  QAccessible::Pane,   QAccessible::Grouping,
    QAccessible::StaticText, QAccessible::Graphic, QAccessible::Window, QAccessible::Indicator,
};

bool isOneOf(QAccessible::Role role, const auto& roles) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

bool canBePressed(QAccessibleInterface* element) {
    QAccessibleActionInterface* actions = element->actionInterface();
    if (actions == nullptr) {
        return false;
    }
    const QStringList names = actions->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction()) ||
           names.contains(QAccessibleActionInterface::toggleAction());
}

// The program marks what takes clicks with the pointing hand; a card whose
// button offers its action is a frame to the keyboard and screen readers.
bool showsPointingHand(QAccessibleInterface* element) {
    // An element without a QObject, or with one that is no widget, gives null here; the tests
    // below check for that before each use.
    const auto* widget = qobject_cast<const QWidget*>(element->object());
    const bool leavesItToItsButton = widget != nullptr && widget->focusPolicy() == Qt::NoFocus &&
                                     widget->findChild<QAbstractButton*>() != nullptr;
    // cursor() falls back to the parent's cursor when a widget has none of its own, so without the
    // WA_SetCursor test each plain label inside a clickable card would count as clickable too.
    return widget != nullptr && widget->testAttribute(Qt::WA_SetCursor) &&
           widget->cursor().shape() == Qt::PointingHandCursor && !leavesItToItsButton;
}

QString widgetOf(QAccessibleInterface* element) {
    const QObject* object = element->object();
    if (object == nullptr) {
        return QStringLiteral("(no object)");
    }
    QString text = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty()) {
        text += u'#' + object->objectName();
    }
    return text;
}

}  // namespace

AccessibleTree::AccessibleTree(QWidget* top) {
    // Without an interface for `top` both lists stay empty, and faults() then returns an empty
    // list as well.
    if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(top)) {
        walk(root, 0);
    }
}

QString AccessibleTree::roleName(QAccessible::Role role) {
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key != nullptr ? QString::fromLatin1(key) : QString::number(int(role), 16);
}

void AccessibleTree::walk(QAccessibleInterface* element, int depth) {
    // An invisible element ends the walk for its whole subtree. The root has depth 0, so elements
    // at depth 200 are still taken and those at 201 are not.
    if (depth > kMaxDepth || !element->isValid() || element->state().invisible) {
        return;
    }
    // Added before its children are visited, which gives named() and names() their parent-first
    // order.
    shown_.push_back(element);
    const QAccessible::Role role = element->role();
    const bool pressable = canBePressed(element);
    const bool clickable = pressable || showsPointingHand(element);
    // A focusable element with children is a pane that scrolls them.
    const bool focusableLeaf = element->state().focusable && element->childCount() == 0;
    // Any one reason is enough: a disabled button gets in by its role, a label with the pointing
    // hand by its cursor even though it has no press action, which lets faults() report it.
    if (clickable || focusableLeaf || isOneOf(role, kControlRoles)) {
        const QString name = element->text(QAccessible::Name).trimmed();
        // `name` is trimmed, so a name of blanks only counts as missing. The last field reads like
        // "CheckBox 'Agree' (QCheckBox#agree)".
        controls_.push_back({element, role, name,
                             roleName(role) + QStringLiteral(" '") + name + QStringLiteral("' (") +
                                 widgetOf(element) + u')'});
    }
    for (int i = 0; i < element->childCount(); ++i) {
        if (QAccessibleInterface* child = element->child(i)) {
            walk(child, depth + 1);
        }
    }
}

QStringList AccessibleTree::faults() const {
    QStringList faults;
    for (const AccessibleControl& control : controls_) {
        if (control.name.isEmpty()) {
            faults << QStringLiteral("no name: ") + control.where;
        }
        // Asked anew, as are cursor and disabled state, while name and role date from the walk.
        // The two checks below exclude each other through `pressable`, so a control yields at most
        // two lines, one of them for a missing name.
        const bool pressable = canBePressed(control.element);
        // A disabled control offers no action until it can act again.
        if (showsPointingHand(control.element) && !pressable &&
            !control.element->state().disabled && control.role != QAccessible::EditableText) {
            faults << QStringLiteral("clickable without a press action: ") + control.where;
        }
        if (pressable && isOneOf(control.role, kPassiveRoles)) {
            faults << QStringLiteral("pressable but not announced as a control: ") + control.where;
        }
    }
    return faults;
}

std::vector<QAccessibleInterface*> AccessibleTree::named(const QString& name) const {
    std::vector<QAccessibleInterface*> found;
    for (QAccessibleInterface* element : shown_) {
        // Compared untrimmed, unlike the names in controls_: " OK" is not found by "OK".
        if (element->text(QAccessible::Name) == name) {
            found.push_back(element);
        }
    }
    return found;
}

QStringList AccessibleTree::names(QAccessible::Role role) const {
    QStringList found;
    for (QAccessibleInterface* element : shown_) {
        if (element->role() == role) {
            found << element->text(QAccessible::Name);
        }
    }
    return found;
}
