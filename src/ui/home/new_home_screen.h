#pragma once
// The way back from a finished flow (a profile made, an identity registered):
// the home controller redraws, and a new home screen replaces every screen.

#include "controller/interaction.h"
#include "ui/home/index_controller.h"

inline void showNewHomeScreen() {
    if (IndexController* home = IndexController::to()) {
        home->updateMe();
    }
    if (Interaction* ui = Interaction::current()) {
        ui->replaceWithHome();
    }
}
