#pragma once
// The Tab chain follows the order in which controls joined the window; a
// screen that rebuilds a part above others puts those others back behind it.

class QWidget;

namespace TabOrder {

// Moves the controls of `part` to the end of its window's Tab chain, in the
// order they had.
void moveToEnd(QWidget* part);

}  // namespace TabOrder
