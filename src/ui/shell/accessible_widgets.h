#pragma once
// What assistive tools (screen readers) learn about the program's own
// controls: the toolkit describes its standard widgets itself; this gives
// the drawn ones a role and, where they act, a press action.

class AccessibleWidgets {
public:
    // Makes the descriptions known to the toolkit; once at start, later calls
    // change nothing.
    static void install();
};
