#pragma once
// The Unix mode bits of files as the system reports them, to check that the
// program keeps its data to the user who runs it.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

#if defined(Q_OS_UNIX)

// The permission bits of `path` (0644 and the like); -1 when it is missing.
inline int fileMode(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return -1;
    }
    return int(info.st_mode & 07777);
}

inline bool setFileMode(const QString& path, int mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Every file in `folder` (hidden ones too) whose mode is not `mode`, as
// "name 0644"; empty when all have it.
inline QStringList filesWithOtherMode(const QString& folder, int mode) {
    QStringList others;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const int found = fileMode(dir.filePath(name));
        if (found != mode) {
            others.append(name + QStringLiteral(" 0") + QString::number(found, 8));
        }
    }
    return others;
}

// The usual umask of a desktop session (022) while it lives, so that a file
// created without explicit rights is visibly readable by others.
class UsualUmask {
public:
    UsualUmask() : previous_(::umask(022)) {}
    ~UsualUmask() { ::umask(previous_); }
    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t previous_;
};

#endif
