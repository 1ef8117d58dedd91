#include "controller/interaction.h"

namespace {
Interaction* currentPort = nullptr;
}

Interaction* Interaction::current() { return currentPort; }

void Interaction::setCurrent(Interaction* port) { currentPort = port; }
