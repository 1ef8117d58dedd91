#pragma once
// The way back from a finished flow (a profile made, an identity registered):
// the home controller redraws, and a new home screen replaces every screen.

#include "controllers/home/index_controller.h"
#include "core/controller/interaction.h"

inline void showNewHomeScreen() {
    if (IndexController* home = IndexController::to()) {
        home->updateMe();
    }
    if (Interaction* ui = Interaction::current()) {
        ui->replaceWithHome();
    }
}
