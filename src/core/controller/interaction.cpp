/*
 * Holds the process-wide pointer to the UI port, null until setCurrent is called. The pointer is
 * not owned, so whoever sets it must reset it before the port dies.
 */
#include "core/controller/interaction.h"

#include "core/controller/browser_window.h"

namespace {
Interaction* currentPort = nullptr;
}

Interaction* Interaction::current() {
    return currentPort;
}

void Interaction::setCurrent(Interaction* port) {
    currentPort = port;
}

std::unique_ptr<BrowserWindow> Interaction::newBrowserWindow() {
    return nullptr;
}
