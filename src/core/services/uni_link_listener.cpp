/*
 * Passes links between program instances through files in the data folder. handOver writes one
 * file per link; in the running instance a change of the folder, or the first turn of the event
 * loop, leads to handleDesktopUniLink, which reads and removes the waiting files in name order and
 * gives each parsed link to onChange. Both sides derive the folder from _uniLinkWatcherFilePath,
 * so they meet only when they resolve the same data path.
 */
#include "core/services/uni_link_listener.h"

#include "core/utils/log.h"
#include "core/utils/path_provider.h"
#include "core/utils/private_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

const QString kTag = QStringLiteral("DesktopUniLinkWatcher");
const QString kFileName = QStringLiteral("uniLink");

// "uniLink-<nanoseconds since 1970, 20 digits>-<process>-<count>": the names
// sort in the order the links were written, and two writers never meet on
// one name. A temporary file of a writer carries a further suffix.
const QRegularExpression kWaitingName(QStringLiteral("^uniLink-\\d{20}-\\d+-\\d+$"));

// The zero padding makes text order equal number order: 1700000000000000000 becomes
// 01700000000000000000. The counter keeps two names apart that one process makes for the same
// time.
QString waitingName(qint64 nanoseconds) {
    static std::atomic<int> count{0};
    return QStringLiteral("%1-%2-%3-%4")
        .arg(kFileName)
        .arg(nanoseconds, 20, 10, QLatin1Char('0'))
        .arg(QCoreApplication::applicationPid())
        .arg(count++);
}

qint64 nanosecondsNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

UniLinkListener::UniLinkListener(QObject* parent) : QObject(parent) {}

QString UniLinkListener::_uniLinkWatcherFilePath() {
    PathProvider paths;
    const QString path = QDir(paths.getAppDataPath().value_or(QString())).filePath(kFileName);
    Log::d(kTag, QStringLiteral("uniLinkWatcherFilePath: ") + path);
    return path;
}

Status UniLinkListener::handOver(const QString& link) {
    const QString folder = QFileInfo(_uniLinkWatcherFilePath()).absolutePath();
    if (Status made = PrivateFiles::makeFolder(folder); !made) {
        return made;
    }
    const QString path = QDir(folder).filePath(waitingName(nanosecondsNow()));
    if (Status written = PrivateFiles::writeAtomically(path, link.toUtf8()); !written) {
        return Status::failure(path + QStringLiteral(": ") + written.error());
    }
    return success();
}

void UniLinkListener::initListener() {
    filePath_ = _uniLinkWatcherFilePath();
    // New hand-over files show as changes of the folder; a launcher that
    // writes "uniLink" in place shows as a change of that file.
    const auto changed = [this] {
        // Watching comes first because QFileSystemWatcher drops a file once it is renamed or
        // removed, which is what taking over "uniLink" does; without this a later write in place
        // would go unseen.
        _watch();
        handleDesktopUniLink();
    };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
    _watch();
    // The watcher reports only later changes, so files already waiting need this first pass. The
    // delay lets listeners register after this call and still get those links.
    QTimer::singleShot(0, this, [this] { handleDesktopUniLink(); });
}

void UniLinkListener::_watch() {
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!watcher_.directories().contains(folder)) {
        watcher_.addPath(folder);
    }
    if (QFileInfo::exists(filePath_) && !watcher_.files().contains(filePath_)) {
        watcher_.addPath(filePath_);
    }
}

UrlParams UniLinkListener::listenerAdd(Action action, const void* key) {
    listeners[key] = std::move(action);
    // Until a first link arrives this is a default value with an empty shortCode.
    return urlParams;
}

void UniLinkListener::onChange(const UrlParams& params) {
    // Set before the calls: a listener registered by an action is not in the copy below, and gets
    // this link from listenerAdd instead.
    urlParams = params;
    // A copy: an action may register another listener.
    const auto actions = listeners;
    for (const auto& [key, action] : actions) {
        action(params);
    }
}

QStringList UniLinkListener::waitingFiles(const QString& folder) {
    QStringList names = QDir(folder).entryList({kFileName + QStringLiteral("-*")}, QDir::Files);
    // The wildcard also matches a writer's temporary files; the anchored pattern drops them, so a
    // file still being written is not taken.
    names.removeIf([](const QString& name) { return !kWaitingName.match(name).hasMatch(); });
    std::sort(names.begin(), names.end());
    return names;
}

void UniLinkListener::_takeOverLauncherFile() {
    const QFileInfo launcherFile(filePath_);
    if (!launcherFile.exists() || launcherFile.size() == 0) {
        return;
    }
    // Sorted by the time the launcher wrote it.
    const qint64 written = launcherFile.lastModified().toMSecsSinceEpoch() * 1000000;
    // Milliseconds times 1000000 give the scale handOver uses, so both kinds of file sort
    // together: 1700000000123 ms becomes 01700000000123000000.
    const QString taken = launcherFile.dir().filePath(waitingName(written));
    if (!QFile::rename(filePath_, taken)) {
        Log::e(kTag, QStringLiteral("handleDesktopUniLink: cannot take over ") + filePath_);
    }
}

void UniLinkListener::handleDesktopUniLink() {
    if (filePath_.isEmpty()) {
        filePath_ = _uniLinkWatcherFilePath();
    }
    // Must come before the listing below, so that the renamed file is delivered in this same pass.
    _takeOverLauncherFile();
    const QDir folder = QFileInfo(filePath_).dir();
    for (const QString& name : waitingFiles(folder.path())) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            Log::e(kTag, QStringLiteral("handleDesktopUniLink: ") + file.errorString());
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        // A file that stays would deliver its link again with the next change.
        if (!file.remove()) {
            Log::e(kTag, QStringLiteral("handleDesktopUniLink: cannot remove the file: ") +
                             file.errorString());
            // The link is not delivered now; its file stays and is tried again on the next pass.
            continue;
        }
        if (text.isEmpty()) {
            continue;
        }
        const Result<UrlParams> params = UrlParams::fromString(text);
        if (!params) {
            // The file is already gone here, so an unreadable link is logged once and not retried.
            Log::e(kTag, QStringLiteral("handleDesktopUniLink: ") + params.error());
            continue;
        }
        onChange(*params);
    }
}
