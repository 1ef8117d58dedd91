#pragma once
// The "App Info" screen's controller: the installed program against the
// newest revision on the update server, with the download address. It asks
// anew whenever the screen opens or the user asks; the home screen's update
// flag is not touched.

#include "core/services/check_for_update.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class AppUpdateController : public QObject {
    Q_OBJECT
public:
    explicit AppUpdateController(QObject* parent = nullptr);

    const QString tag = QStringLiteral("AppUpdateController");

    // "Unknown" in every field until read from the platform.
    PackageInfo packageInfo;
    // The program's folder; empty until found.
    QString appDirectory;
    // The index last read; none before and while asking anew.
    std::optional<AppUpdate> appUpdate;

    // The available revision, "Unknown" while no index was read.
    [[nodiscard]] QString availableRevision() const;
    // The download address: "Unknown" while no index was read.
    [[nodiscard]] QString appUrl() const;

    // After the first frame of the screen: package information, folder, index.
    QCoro::Task<> onPostFrameCallback();
    // "Check for updates": forgets the index and reads it again.
    QCoro::Task<> getAppRev();
    void pathTest();
    void updateMe() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _requestUpdateData();
    // Only the newest request may store its index.
    int requestGeneration_ = 0;
};
