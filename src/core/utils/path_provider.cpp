/*
 * Decides which folder holds the program's data. A folder set through the environment wins;
 * otherwise the build's platform selects the system folders that are handed to dataPathFor, which
 * applies the naming rule. The result is worked out anew at each call, kept in path_ and returned,
 * and the folder itself is not created here.
 */
#include "core/utils/path_provider.h"

#include "core/utils/constants.h"
#include "core/utils/log.h"

#include <QDir>
#include <QStandardPaths>

// Works on its arguments alone, so the rule of each platform can be evaluated on any system. An
// unknown platform name gives no path.
std::optional<QString> PathProvider::dataPathFor(const QString& platform, const QString& homePath,
                                                 const QString& supportPath) {
    const QString appName = QLatin1String(Constants::kAppName);
    if (platform == QLatin1String("linux")) {
        // The hidden folder directly in the home directory.
        if (homePath.isEmpty()) {
            return std::nullopt;
        }
        return QDir(homePath).filePath(u'.' + appName);
    }
    if (platform == QLatin1String("windows")) {
        // A sibling of the application support folder.
        const QString native = QString(supportPath).replace(u'/', u'\\');
        // Handled as text with backslashes, independent of the running system: "C:\Data\Support"
        // is cut to "C:\Data" and becomes "C:\Data\TrelvoClient". Without a separator there is no
        // parent folder, hence no path.
        const qsizetype cut = native.lastIndexOf(u'\\');
        if (cut < 0) {
            return std::nullopt;
        }
        return native.left(cut) + u'\\' + appName;
    }
    if (platform == QLatin1String("macos")) {
        // The lock file and the deep link hand-over file need a folder on
        // every desktop: "TrelvoClient" in the user's Application Support.
        if (supportPath.isEmpty()) {
            return std::nullopt;
        }
        return QDir(supportPath).filePath(appName);
    }
    return std::nullopt;
}

std::optional<QString> PathProvider::getAppDataPath() {
    const QString overridden = Constants::dataDirOverride();
    if (!overridden.isEmpty()) {
        // Only tidies the text, such as doubled slashes or ".." parts; a relative folder stays
        // relative.
        path_ = QDir::cleanPath(overridden);
    } else {
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
        path_ = dataPathFor(QStringLiteral("linux"), QDir::homePath(), QString());
#elif defined(Q_OS_WIN)
        path_ = dataPathFor(QStringLiteral("windows"), QDir::homePath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
#elif defined(Q_OS_MACOS)
        // The generic location is the user's folder shared by all programs, so the program's name
        // is added just once, by dataPathFor.
        path_ = dataPathFor(QStringLiteral("macos"), QDir::homePath(),
                            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
#endif
        if (!path_) {
            Log::e(tag_, QStringLiteral("initController error: no data folder on this platform"));
        }
    }
    Log::d(tag_, QStringLiteral("initController() -> appDataPath: ") +
                     path_.value_or(QStringLiteral("null")));
    return path_;
}
