#pragma once
// The icons of the event screens (groups, sign-in state of an event), drawn
// as vectors like the common controls' icons.

#include <QColor>
#include <QIcon>

class EventIcons {
public:
    // Two people, the group drop-down's entries.
    [[nodiscard]] static QIcon group(QColor color);
    // A check mark: the profile can vote in the event.
    [[nodiscard]] static QIcon check(QColor color);
    // An identity card: no usable account for the event.
    [[nodiscard]] static QIcon badge(QColor color);
};
