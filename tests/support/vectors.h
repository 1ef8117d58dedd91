#pragma once
// Reads the published and independently made test vectors of
// tests/fixtures/vectors: simple two-level "section: / key: value" files.

#include <QByteArray>
#include <QString>

namespace vectors {

// The text of `section.key` in the vector file `file` (quotes removed,
// trailing comments dropped). Fails the calling test when missing.
QString text(const QString& file, const QString& section, const QString& key);
// The same value decoded from hexadecimal.
QByteArray hex(const QString& file, const QString& section, const QString& key);
// A top-level scalar `key: value`.
QString topLevel(const QString& file, const QString& key);
// The whole file as bytes.
QByteArray fileBytes(const QString& file);

}  // namespace vectors
