/*
 * Turns Qt's application state into a short name and writes it to the debug log; the slot taking
 * the enum maps it first and then calls the slot taking text, which logs.
 */
#include "core/services/lifecycle_controller.h"

#include "core/utils/log.h"

QString LifeCycleController::stateName(Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationActive:
            return QStringLiteral("resumed");
        case Qt::ApplicationInactive:
            return QStringLiteral("inactive");
        case Qt::ApplicationHidden:
            return QStringLiteral("hidden");
        case Qt::ApplicationSuspended:
            return QStringLiteral("paused");
    }
    // Reached only by a value that matches none of the four cases.
    return QStringLiteral("unknown");
}

void LifeCycleController::didChangeAppLifecycleState(const QString& state) {
    Log::d(tag_, QStringLiteral("didChangeAppLifecycleState: ") + state);
}

void LifeCycleController::onApplicationStateChanged(Qt::ApplicationState state) {
    didChangeAppLifecycleState(stateName(state));
}
