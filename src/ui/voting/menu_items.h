#pragma once
// The menu of the ballot and results screens: one check box row for the
// slow-machine setting ("Vereinfachte Darstellung (schneller)"), kept in the
// settings store; a change redraws the screen.

#include <functional>

class QMenu;
class QToolButton;
class QWidget;

enum class MenuItems { slowMachine };

// The entries of the menu. `updateMe` is the screen controller's redraw.
[[nodiscard]] QMenu* popupMenuItems(std::function<void()> updateMe, QWidget* parent);
// Called when an entry is chosen; the check box row acts by itself.
void handleMenuClick(MenuItems item);
// The title bar's menu button that opens the menu.
[[nodiscard]] QToolButton* menuButton(std::function<void()> updateMe);
