/*
 * Has no connection to close: closeWs waits on a zero-length timer, so its caller resumes only
 * through the event loop.
 */
#include "core/services/ws_controller.h"

#include "core/utils/log.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <chrono>

QCoro::Task<> WsController::closeWs() {
    Log::d(tag_, QStringLiteral("closeWs => disconnecting..."));
    QTimer yieldOnce;
    yieldOnce.setSingleShot(true);
    yieldOnce.start(std::chrono::milliseconds(0));
    co_await yieldOnce;
    Log::d(tag_, QStringLiteral("closeWs => disconnected"));
}
