#pragma once
// The width at which cards, their heads and their contents are laid out: a
// share of the window (more on phones), never wider than 1700.

class QWidget;

// `mobile`: iOS or Android, where the field takes more of the narrow screen.
[[nodiscard]] double fieldBoxMaxWidth(double windowWidth, bool mobile);
// For the window that holds `widget` on the platform the program runs on.
[[nodiscard]] int fieldBoxMaxWidth(const QWidget* widget);
