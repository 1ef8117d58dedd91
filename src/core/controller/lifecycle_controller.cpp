#include "controller/lifecycle_controller.h"

#include "utils/log.h"

void LifeCycleController::didChangeAppLifecycleState(const QString& state) {
    Log::d(tag_, QStringLiteral("didChangeAppLifecycleState: ") + state);
}
