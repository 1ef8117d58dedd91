/*
 * Reads the current profile and its store through main at each call, and leads back to the home
 * screen, tolerating a context whose pointers are null.
 */
#include "core/services/app_context.h"

#include "core/services/home_screen.h"
#include "core/services/interaction.h"
#include "core/services/main_controller.h"

std::shared_ptr<Wallet> AppContext::currentWallet() const {
    return main != nullptr ? main->wallet : nullptr;
}

std::shared_ptr<UserBox> AppContext::userBox() const {
    return main != nullptr ? main->userBox : nullptr;
}

void AppContext::showNewHomeScreen() const {
    // The two checks are independent: with home null, ui still replaces the screens; with ui null,
    // home still redraws.
    if (home != nullptr) {
        home->redraw();
    }
    if (ui != nullptr) {
        ui->replaceWithHome();
    }
}
