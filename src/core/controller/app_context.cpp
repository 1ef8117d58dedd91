/*
 * Gives shortcuts to the program's shared objects that tolerate missing ones: lookups yield null
 * without a main controller, and showNewHomeScreen redraws home before replacing the screens,
 * skipping whichever is absent.
 */
#include "core/controller/app_context.h"

#include "core/controller/home_screen.h"
#include "core/controller/interaction.h"
#include "core/controller/main_controller.h"

std::shared_ptr<Wallet> AppContext::currentWallet() const {
    return main != nullptr ? main->wallet : nullptr;
}

std::shared_ptr<UserBox> AppContext::userBox() const {
    return main != nullptr ? main->userBox : nullptr;
}

void AppContext::showNewHomeScreen() const {
    if (home != nullptr) {
        home->redraw();
    }
    if (ui != nullptr) {
        ui->replaceWithHome();
    }
}
