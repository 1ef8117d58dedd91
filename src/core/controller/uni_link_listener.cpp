/*
 * Moves a link from the hand-over file to the registered listeners. handOver writes the file on
 * the launcher's side; on the receiving side initListener sets up the watches,
 * handleDesktopUniLink reads, empties and parses the file, and onChange remembers the link and
 * calls the actions. Listeners are kept by key, and one that registers late gets the last link
 * back from listenerAdd.
 */
#include "core/controller/uni_link_listener.h"

#include "core/utils/log.h"
#include "core/utils/path_provider.h"
#include "core/utils/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString kTag = QStringLiteral("DesktopUniLinkWatcher");
const QString kFileName = QStringLiteral("uniLink");

}  // namespace

UniLinkListener::UniLinkListener(QObject* parent) : QObject(parent) {}

QString UniLinkListener::_uniLinkWatcherFilePath() {
    PathProvider paths;
    const QString path = QDir(paths.getAppDataPath().value_or(QString())).filePath(kFileName);
    Log::d(kTag, QStringLiteral("uniLinkWatcherFilePath: ") + path);
    return path;
}

Status UniLinkListener::handOver(const QString& link) {
    const QString path = _uniLinkWatcherFilePath();
    // The folder must exist before the write, which may be the first thing ever stored there.
    if (Status made = PrivateFiles::makeFolder(QFileInfo(path).absolutePath()); !made) {
        return made;
    }
    if (Status written = PrivateFiles::writeAtomically(path, link.toUtf8()); !written) {
        return Status::failure(path + QStringLiteral(": ") + written.error());
    }
    return success();
}

void UniLinkListener::initListener() {
    filePath_ = _uniLinkWatcherFilePath();
    // A launcher that writes atomically replaces the file, which ends the
    // watch on it: the folder's watch notices the new file and renews it.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        // The watch is renewed before reading, so that a link written in the meantime is still
        // noticed.
        _watch();
        handleDesktopUniLink();
    });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // Must be read before _watch(), which may add the file. If the file was still watched, its
        // own signal reports the change, and handling it here too would be redundant.
        const bool watched = watcher_.files().contains(filePath_);
        _watch();
        if (!watched && QFileInfo::exists(filePath_)) {
            handleDesktopUniLink();
        }
    });
    _watch();
    QTimer::singleShot(0, this, [this] {
        // The check keeps a normal start without a waiting link from logging an error about a
        // missing file.
        if (QFileInfo::exists(filePath_)) {
            handleDesktopUniLink();
        }
    });
}

void UniLinkListener::_watch() {
    const QString folder = QFileInfo(filePath_).absolutePath();
    // Paths already watched are not added again. The file itself can only be watched while it
    // exists, which is why the folder is watched as well.
    if (!watcher_.directories().contains(folder)) {
        watcher_.addPath(folder);
    }
    if (QFileInfo::exists(filePath_) && !watcher_.files().contains(filePath_)) {
        watcher_.addPath(filePath_);
    }
}

UrlParams UniLinkListener::listenerAdd(Action action, const void* key) {
    listeners[key] = std::move(action);
    return urlParams;
}

void UniLinkListener::onChange(const UrlParams& params) {
    // Stored before the actions run, so a listener registered from within one gets this link back
    // and not the one before.
    urlParams = params;
    // A copy: an action may register another listener.
    const auto actions = listeners;
    for (const auto& [key, action] : actions) {
        action(params);
    }
}

void UniLinkListener::handleDesktopUniLink() {
    // Works before initListener too, by working out the path on the spot.
    QFile file(filePath_.isEmpty() ? _uniLinkWatcherFilePath() : filePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::e(kTag, QStringLiteral("handleDesktopUniLink: ") + file.errorString());
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Emptying the file below changes it and can trigger the watch again; that second call finds
    // no text and ends here.
    if (text.isEmpty()) {
        return;
    }
    // Emptied before the link is parsed or delivered: a malformed link is not read again, and if
    // the file cannot be emptied the link is not delivered, since it would come back on each
    // change.
    if (!PrivateFiles::open(file, QIODevice::WriteOnly | QIODevice::Truncate)) {
        Log::e(kTag, QStringLiteral("handleDesktopUniLink: cannot empty the file: ") +
                         file.errorString());
        return;
    }
    file.close();
    const Result<UrlParams> params = UrlParams::fromString(text);
    if (!params) {
        Log::e(kTag, QStringLiteral("handleDesktopUniLink: ") + params.error());
        return;
    }
    onChange(*params);
}
