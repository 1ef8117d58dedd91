#include "core/utils/private_files.h"

#include "core/utils/log.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

#if defined(Q_OS_UNIX)
const QString kTag = QStringLiteral("PrivateFiles");

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kGroupAndOthers =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The mode as `ls` and `chmod` write it. Qt keeps owner, group and others in
// hexadecimal digits 3, 1 and 0 of its flags, one bit each for read, write, run.
QString octalMode(QFileDevice::Permissions permissions) {
    const int bits = permissions.toInt();
    const int mode = ((bits >> 12) & 7) << 6 | ((bits >> 4) & 7) << 3 | (bits & 7);
    return QStringLiteral("0%1").arg(mode, 3, 8, QLatin1Char('0'));
}

bool isWider(QFileDevice::Permissions permissions) {
    return (permissions & kGroupAndOthers).toInt() != 0;
}

void logTightened(const QString& path, QFileDevice::Permissions from, QFileDevice::Permissions to) {
    Log::i(kTag, QStringLiteral("Tightened %1 from mode %2 to %3")
                     .arg(path, octalMode(from), octalMode(to)));
}

// Tightens the open `file`; through its handle, so that it is the file that
// was opened, whatever its name points at meanwhile.
void tightenOpenFile(QFile& file) {
    const QFileDevice::Permissions before = file.permissions();
    if (!isWider(before)) {
        return;
    }
    if (!file.setPermissions(kOwnerFile)) {
        Log::w(kTag,
               QStringLiteral("Could not tighten %1: %2").arg(file.fileName(), file.errorString()));
        return;
    }
    logTightened(file.fileName(), before, kOwnerFile);
}
#endif

}  // namespace

namespace PrivateFiles {

Status makeFolder(const QString& path) {
    const QString folder = QDir::cleanPath(path);
    const auto failure = [&folder] {
        return Status::failure(QStringLiteral("Could not create the folder %1.").arg(folder));
    };
    if (!QFileInfo::exists(folder)) {
#if defined(Q_OS_UNIX)
        // Created with its final rights: no moment in which another account
        // could open it. Losing a race against another start is fine.
        if (!QDir().mkpath(QFileInfo(folder).absolutePath()) ||
            (!QDir().mkdir(folder, kOwnerFolder) && !QFileInfo(folder).isDir())) {
            return failure();
        }
#else
        if (!QDir().mkpath(folder)) {
            return failure();
        }
#endif
    }
    if (!QFileInfo(folder).isDir()) {
        return failure();
    }
#if defined(Q_OS_UNIX)
    const QFileDevice::Permissions before = QFile::permissions(folder);
    if (isWider(before)) {
        if (!QFile::setPermissions(folder, kOwnerFolder)) {
            return Status::failure(
                QStringLiteral("Could not limit the folder %1 to its owner.").arg(folder));
        }
        logTightened(folder, before, kOwnerFolder);
    }
#endif
    return success();
}

bool open(QFile& file, QIODevice::OpenMode mode) {
#if defined(Q_OS_UNIX)
    if (!file.open(mode, kOwnerFile)) {
        return false;
    }
    tightenOpenFile(file);
    return true;
#else
    return file.open(mode);
#endif
}

Status writeAtomically(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Status::failure(file.errorString());
    }
#if defined(Q_OS_UNIX)
    // The temporary file gets the usual rights of a new file (or those of
    // the file it replaces); they are narrowed while it is still empty.
    if (!file.setPermissions(kOwnerFile)) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Status::failure(why);
    }
#endif
    if (file.write(content) != content.size() || !file.commit()) {
        return Status::failure(file.errorString());
    }
    return success();
}

}  // namespace PrivateFiles
