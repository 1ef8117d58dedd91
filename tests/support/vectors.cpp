/*
 * Looks up single values in vector files by scanning their lines. Each lookup reads the file again
 * through fileBytes(), and text() and topLevel() clean the value with unquote(). A missing file or
 * key records a test failure and yields an empty result, so the caller keeps running.
 */
#include "support/vectors.h"

#include "support/test_paths.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace vectors {
namespace {

// Quoted text is kept as it stands up to the closing quote: "a #b" # note gives a #b, while
// unquoted 12 # note gives 12.
QString unquote(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(u'"')) {
        const qsizetype end = value.indexOf(u'"', 1);
        return value.mid(1, end - 1);
    }
    const qsizetype comment = value.indexOf(QStringLiteral(" #"));
    if (comment >= 0) {
        value = value.left(comment);
    }
    return value.trimmed();
}

}  // namespace

QByteArray fileBytes(const QString& file) {
    QFile f(TestPaths::fixturesDir() + QStringLiteral("/vectors/") + file);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read vector file " << file.toStdString();
        return {};
    }
    return f.readAll();
}

QString text(const QString& file, const QString& section, const QString& key) {
    const QStringList lines = QString::fromUtf8(fileBytes(file)).split(u'\n');
    bool inSection = false;
    for (const QString& line : lines) {
        // Any unindented line except a comment starts or ends a section, and so does an empty
        // line.
        if (!line.startsWith(u' ') && !line.startsWith(u'#')) {
            inSection = line.trimmed() == section + u':';
            continue;
        }
        const QString trimmed = line.trimmed();
        // The colon keeps a key from matching a longer one that begins with it.
        if (inSection && trimmed.startsWith(key + u':')) {
            return unquote(trimmed.mid(key.size() + 1));
        }
    }
    ADD_FAILURE() << "vector " << section.toStdString() << "." << key.toStdString()
                  << " not found in " << file.toStdString();
    return {};
}

QByteArray hex(const QString& file, const QString& section, const QString& key) {
    return QByteArray::fromHex(text(file, section, key).toLatin1());
}

QString topLevel(const QString& file, const QString& key) {
    const QStringList lines = QString::fromUtf8(fileBytes(file)).split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(key + u':')) {
            return unquote(line.mid(key.size() + 1));
        }
    }
    ADD_FAILURE() << "vector " << key.toStdString() << " not found in " << file.toStdString();
    return {};
}

}  // namespace vectors
