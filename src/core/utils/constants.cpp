/*
 * Answers each setting from the environment at the time of the call, with a built-in default or an
 * empty text when the variable is missing. The update index address and the external folder are
 * built from these answers and the platform checks. No setting is cached, so a changed variable
 * counts from the next call on.
 */
#include "core/utils/constants.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace Constants {
namespace {

// An unset variable reads as an empty text, so callers treat unset and empty alike.
QString env(const char* name) {
    return qEnvironmentVariable(name);
}

}  // namespace

QString serverListFile() {
    const QString overridden = env("TRELVO_SERVER_LIST");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    // Compiled into the program.
    return QStringLiteral(":/assets/server_list.txt");
}

QString updateBaseUrl() {
    QString url = env("TRELVO_UPDATE_URL");
    if (url.isEmpty()) {
        url = QStringLiteral("https://update.trelvo.org/");
    }
    // APP_REV_URL() appends its relative path directly; without the slash the two parts would run
    // together.
    if (!url.endsWith(u'/')) {
        url += u'/';
    }
    return url;
}

QString caFile() {
    return env("TRELVO_CA_FILE");
}

QString dataDirOverride() {
    return env("TRELVO_DATA_DIR");
}

// Android is tested first because Qt defines Q_OS_LINUX there as well.
QString platformName() {
#if defined(Q_OS_ANDROID)
    return QStringLiteral("apk");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QString();
#endif
}

QString APP_REV_URL() {
    return updateBaseUrl() + QStringLiteral("revision/index.yaml.php?appClient=") + platformName();
}

QString fileNameRegExp(const QString& text) {
    // Static, so the pattern is compiled once; "a b/c.txt" becomes "a-b-c.txt".
    static const QRegularExpression notAllowed(QStringLiteral("[^a-zA-Z0-9.]"));
    QString result = text;
    return result.replace(notAllowed, QStringLiteral("-"));
}

std::optional<QString> externalStorageRootDir() {
    // Only mobile platforms have external storage folders; this build has none.
    return std::nullopt;
}

std::optional<QString> appDirExternal() {
    const std::optional<QString> root = externalStorageRootDir();
    if (!root) {
        return std::nullopt;
    }
    const QString dir = *root + QStringLiteral("/") + QLatin1String(kAppName);
    QDir().mkpath(dir);
    return dir;
}

}  // namespace Constants
