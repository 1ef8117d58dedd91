#pragma once
// Enter presses the focused push or tool button, as Space does. The toolkit
// leaves Enter to a dialog's default button, so outside dialogs a keyboard
// user's Enter on "Verstanden" or "weiter" did nothing.

class KeyboardActivation {
public:
    // Watches the application's key presses; once at start, later calls
    // change nothing.
    static void install();
};
