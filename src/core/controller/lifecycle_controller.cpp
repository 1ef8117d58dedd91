/*
 * Writes each reported state to the debug log and changes nothing else.
 */
#include "core/controller/lifecycle_controller.h"

#include "core/utils/log.h"

void LifeCycleController::didChangeAppLifecycleState(const QString& state) {
    Log::d(tag_, QStringLiteral("didChangeAppLifecycleState: ") + state);
}
