/*
 * Stores the UI port in the registry's context and supplies the defaults for front ends without
 * screens: no browser window, nothing to close, and home counted as on top.
 */
#include "core/services/interaction.h"

#include "core/services/browser_window.h"
#include "core/services/controller_registry.h"

#include <utility>

void Interaction::setCurrent(Interaction* port) {
    ControllerRegistry::instance().context().ui = port;
}

std::unique_ptr<BrowserWindow> Interaction::newBrowserWindow() {
    return nullptr;
}

void Interaction::showMessageBarWithButton(QString text, QString /*button*/,
                                           std::function<void()> /*action*/) {
    // The action is dropped and never runs from here.
    showMessageBar(std::move(text));
}

QCoro::Task<> Interaction::backToHome() {
    co_return;
}

bool Interaction::homeIsOnTop() const {
    return true;
}
