#pragma once
// Keeps what the program writes to the user who runs it. On Unix the data
// folder is 0700 and the program's files are 0600: the profiles' private keys
// are encrypted with a password key that is a plain hash, so a copy in
// another local account's hands could be guessed at offline. Elsewhere
// (Windows) a user's folders carry access rules of their own, which stay as
// they are: there these calls only create, open and write.

#include "core/utils/result.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace PrivateFiles {

// Creates the folder `path` (and its parents) for its owner alone; an
// existing folder with wider rights is tightened, and the log says from which
// mode to which.
[[nodiscard]] Status makeFolder(const QString& path);

// QFile::open, except that a file it creates is readable and writable by its
// owner alone, and a file that had wider rights is tightened (with a log line).
[[nodiscard]] bool open(QFile& file, QIODevice::OpenMode mode);

// Writes `content` into `path` through a temporary file renamed over it, so
// that a failed write leaves an older file of that name as it was. The file
// is readable and writable by its owner alone before its first byte is written.
[[nodiscard]] Status writeAtomically(const QString& path, const QByteArray& content);

}  // namespace PrivateFiles
