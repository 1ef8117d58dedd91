#pragma once
// The few file operations whose portable Qt forms are not strong enough for a
// crash-safe store: an exclusive inter-process lock on a lock file, a write
// that tells why it stopped, a flush that reaches the disk, and a rename that
// atomically replaces its target.

#include "core/utils/result.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <memory>

// Holds an exclusive lock on a lock file until it is destroyed. The lock
// belongs to the open file, so a second acquire of the same file fails even
// inside one process.
class FileLock {
public:
    // Opens (creates or empties) `path` and locks it without waiting; fails
    // when another holder has it.
    static Result<std::unique_ptr<FileLock>> acquire(const QString& path);
    // Whether someone else holds the lock on `path` right now; false when
    // the file is missing or cannot be locked for any other reason.
    [[nodiscard]] static bool isHeldElsewhere(const QString& path);

    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    FileLock() = default;
    QFile file_;
};

namespace osfile {

// Writes all of `bytes` at the file's position, or fails with the system's
// reason (a full disk, a file size limit) when the file takes only a part.
[[nodiscard]] Status writeAll(QFile& file, QByteArrayView bytes);

// Hands everything written through `file` to the disk itself, not only to
// the operating system's cache.
[[nodiscard]] Status syncToDisk(QFile& file);

// Renames `from` to `to`, replacing `to` in one step: afterwards `to` is
// either the old or the new file, never missing or partial.
[[nodiscard]] Status replaceFile(const QString& from, const QString& to);

}  // namespace osfile
