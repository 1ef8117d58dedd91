#include "core/storage/os_file.h"

#include "core/utils/private_files.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

#ifdef Q_OS_WIN
HANDLE nativeHandle(QFile& file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
}

QString systemError(DWORD code) {
    return QStringLiteral("system error %1").arg(code);
}
#else
QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}
#endif

// Takes the exclusive lock of an open file without waiting. `busy` tells a
// lock held by someone else apart from any other failure, described in `why`.
bool tryLockFile(QFile& file, bool& busy, QString& why) {
    busy = false;
#ifdef Q_OS_WIN
    OVERLAPPED overlapped{};
    // Locking a byte past the end of an empty file is allowed and is all a
    // whole-file lock needs.
    if (LockFileEx(nativeHandle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &overlapped)) {
        return true;
    }
    const DWORD code = GetLastError();
    busy = code == ERROR_LOCK_VIOLATION;
#else
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    const int code = errno;
    busy = code == EWOULDBLOCK;
#endif
    why = systemError(code);
    return false;
}

void unlockFile(QFile& file) {
#ifdef Q_OS_WIN
    OVERLAPPED overlapped{};
    UnlockFileEx(nativeHandle(file), 0, 1, 0, &overlapped);
#else
    ::flock(file.handle(), LOCK_UN);
#endif
}

}  // namespace

Result<std::unique_ptr<FileLock>> FileLock::acquire(const QString& path) {
    using R = Result<std::unique_ptr<FileLock>>;
    std::unique_ptr<FileLock> lock(new FileLock());
    lock->file_.setFileName(path);
    if (!PrivateFiles::open(lock->file_, QIODevice::WriteOnly | QIODevice::Truncate)) {
        return R::failure(QStringLiteral("Could not open the lock file %1: %2")
                              .arg(path, lock->file_.errorString()));
    }
    bool busy = false;
    QString why;
    if (!tryLockFile(lock->file_, busy, why)) {
        if (busy) {
            return R::failure(
                QStringLiteral("The store is in use by another process (lock file %1).").arg(path));
        }
        return R::failure(QStringLiteral("Could not lock the file %1: %2").arg(path, why));
    }
    return R(std::move(lock));
}

bool FileLock::isHeldElsewhere(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool busy = false;
    QString why;
    if (tryLockFile(file, busy, why)) {
        unlockFile(file);
        return false;
    }
    return busy;
}

FileLock::~FileLock() {
    if (!file_.isOpen()) {
        return;
    }
    unlockFile(file_);
    file_.close();
}

namespace osfile {

Status writeAll(QFile& file, QByteArrayView bytes) {
    qint64 written = 0;
    // QFile returns a write that stopped part way as a short count and keeps
    // the reason to itself; writing the rest again fails with the reason.
    while (written < bytes.size()) {
        const qint64 count = file.write(bytes.data() + written, bytes.size() - written);
        if (count <= 0) {
            return Status::failure(file.errorString());
        }
        written += count;
    }
    return success();
}

Status syncToDisk(QFile& file) {
    if (!file.flush()) {
        return Status::failure(file.errorString());
    }
#ifdef Q_OS_WIN
    if (!FlushFileBuffers(nativeHandle(file))) {
        return Status::failure(systemError(GetLastError()));
    }
#else
#ifdef Q_OS_MACOS
    // fsync on macOS stops at the drive's cache; F_FULLFSYNC goes through it.
    if (::fcntl(file.handle(), F_FULLFSYNC) == 0) {
        return success();
    }
#endif
    if (::fsync(file.handle()) != 0) {
        return Status::failure(systemError(errno));
    }
#endif
    return success();
}

Status replaceFile(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    if (!MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Status::failure(systemError(GetLastError()));
    }
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        return Status::failure(systemError(errno));
    }
    // The rename itself lives in the folder's entry list: sync the folder so
    // that the new name survives a power loss. Failing here leaves a valid
    // file either way, so it is not an error.
    const int folder = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
#endif
    return success();
}

}  // namespace osfile
