#pragma once
// The way back from a finished flow (a profile made, an identity registered):
// the home controller redraws, and a new home screen replaces every screen.

#include "controllers/home/index_controller.h"
#include "core/controller/app_context.h"
#include "core/controller/interaction.h"

inline void showNewHomeScreen(const AppContext& context) {
    if (IndexController* home = IndexController::to()) {
        home->updateMe();
    }
    if (Interaction* ui = context.ui) {
        ui->replaceWithHome();
    }
}
