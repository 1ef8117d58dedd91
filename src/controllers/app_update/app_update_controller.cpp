#include "controllers/app_update/app_update_controller.h"

#include "core/utils/constants.h"
#include "core/utils/log.h"
#include "core/utils/path_provider.h"

#include <QPointer>

AppUpdateController::AppUpdateController(QObject* parent) : QObject(parent) {}

QString AppUpdateController::availableRevision() const {
    return appUpdate ? appUpdate->appRevision : PackageInfo::unknown;
}

QString AppUpdateController::appUrl() const {
    if (!appUpdate) {
        return PackageInfo::unknown;
    }
    QString url = Constants::updateBaseUrl();
    url.chop(1);  // the base address ends with "/"
    // Joined with exactly one "/" between the parts, whether or not the
    // index puts one at the end of App-Dir or in front of App-Filename.
    for (const QString& part : {appUpdate->appDir, appUpdate->appFilename}) {
        QString piece = part;
        while (piece.startsWith(u'/')) {
            piece.remove(0, 1);
        }
        while (piece.endsWith(u'/')) {
            piece.chop(1);
        }
        if (!piece.isEmpty()) {
            url += u'/' + piece;
        }
    }
    return url;
}

QCoro::Task<> AppUpdateController::onPostFrameCallback() {
    packageInfo = PackageInfo::fromPlatform();
    pathTest();
    updateMe();
    co_await getAppRev();
}

void AppUpdateController::pathTest() {
    // The data folder, found as at start-up (a dot in the home folder's
    // path, or the data folder setting, do not lead it astray).
    const std::optional<QString> folder = PathProvider().getAppDataPath();
    if (!folder) {
        Log::e(tag, QStringLiteral("pathTest error: no program folder on this platform"));
        appDirectory.clear();
        return;
    }
    appDirectory = *folder;
}

QCoro::Task<> AppUpdateController::getAppRev() {
    appUpdate.reset();
    co_await _requestUpdateData();
}

QCoro::Task<> AppUpdateController::_requestUpdateData() {
    QPointer<AppUpdateController> self(this);
    const int generation = ++requestGeneration_;
    std::optional<AppUpdate> read = co_await CheckForUpdate::requestUpdateIndex(tag);
    if (!self || generation != requestGeneration_) {
        co_return;
    }
    appUpdate = std::move(read);
    updateMe();
}
