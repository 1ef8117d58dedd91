#pragma once
// Asks the update server which program revision is current for this platform
// and compares it with the installed one. The program never downloads or
// installs anything itself; it only tells the user.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// What the platform says about the installed program.
struct PackageInfo {
    static inline const QString unknown = QStringLiteral("Unknown");

    QString packageName = unknown;
    QString version = unknown;

    // The running program's name and version.
    [[nodiscard]] static PackageInfo fromPlatform();
};

// The update index: the current revision and where its package lies.
struct AppUpdate {
    QString appRevision{};
    QString appFilename{};
    // The folder of the package on the update server, beginning with "/".
    QString appDir{};

    // Fails without a text "App-Revision", or for a value of another kind.
    [[nodiscard]] static Result<AppUpdate> fromMap(const Value& map);
};

class CheckForUpdate {
public:
    // Whether a newer revision than the installed one exists. Every failure
    // (platform not covered, no answer, malformed index or revision) is
    // logged and yields false. Suits IndexController::updateCheck.
    [[nodiscard]] static QCoro::Task<bool> check();

    // Only the Android build and the Linux desktop program ask.
    [[nodiscard]] static bool platformCovered();

    // The update index of this platform, read and logged under `tag`; none
    // when it could not be had (the cause is logged).
    [[nodiscard]] static QCoro::Task<std::optional<AppUpdate>> requestUpdateIndex(QString tag);

    // Installed against available: the numbers of both (everything but
    // digits and "." removed) as major.minor.patch; at equal numbers a
    // development build ("d") is older than the release ("r"). False when
    // either is missing; fails for a text that is not three numbers.
    [[nodiscard]] static Result<bool> isNewRev(const std::optional<PackageInfo>& installed,
                                               const std::optional<AppUpdate>& available);
};
