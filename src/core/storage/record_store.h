#pragma once
// A key-value store kept in one append-only file of checksummed frames, with
// an exclusive lock file beside it, crash recovery of a damaged tail,
// compaction through a compaction file, and optional AES-encrypted values.

#include "core/utils/result.h"
#include "core/utils/secret_bytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <variant>

// Integer keys sort before text keys; integers by value, texts by code unit.
using StoreKey = std::variant<std::uint32_t, QString>;
// none, integer, real, flag, text: the value types this program reads and writes.
using StoreValue = std::variant<std::monostate, std::int64_t, double, bool, QString>;

class RecordStore {
public:
    // The store file's extension; the compaction file appends "c".
    static constexpr const char* kFileExtension = ".tvstore";

    // Opens the store `name` (used in lower case) in `folder`, or in the
    // default folder when `folder` is empty. A store already open in this
    // process under the same path is handed back as it is. With a key the
    // values are AES-256-CBC encrypted; the key must be exactly 32 bytes.
    static Result<std::shared_ptr<RecordStore>> open(const QString& name,
                                                     const QString& folder = {},
                                                     std::optional<SecretBytes> key = std::nullopt);

    // Whether another process (or another open of it in this one) holds the
    // store `name` in `folder` now; tells "in use" apart from other reasons
    // why open() failed.
    [[nodiscard]] static bool isInUse(const QString& name, const QString& folder = {});
    // The file of the store `name` in `folder`.
    [[nodiscard]] static QString pathOf(const QString& name, const QString& folder = {});

    // The folder used by open() without a folder.
    static void setDefaultFolder(const QString& folder);
    [[nodiscard]] static QString defaultFolder();

    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    [[nodiscard]] std::optional<StoreValue> get(const StoreKey& key) const;
    [[nodiscard]] bool containsKey(const StoreKey& key) const;
    [[nodiscard]] QList<StoreKey> keys() const;
    // All live values in key order.
    [[nodiscard]] QList<StoreValue> values() const;
    [[nodiscard]] qsizetype length() const;

    // Appends the record; a text key above 255 UTF-8 bytes is refused and
    // nothing is written.
    Status put(const StoreKey& key, const StoreValue& value);
    // Appends a deletion frame when the key exists.
    Status remove(const StoreKey& key);
    // Forces every written byte to the disk.
    Status flush();
    // Rewrites the file with the live records only (no-op when nothing was
    // deleted or replaced).
    Status compact();
    // Releases the file and the lock; the store cannot be used afterwards.
    void close();

    [[nodiscard]] QString path() const;
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] int deletedEntries() const;

    // The frame encoder behind put() and remove(): no `value` gives a deletion
    // frame. With `cipherKey` the value is encrypted under `iv`, or under 16
    // fresh random bytes when `iv` is empty. Fails for a text key above 255
    // UTF-8 bytes, a cipher key that is not 32 bytes or an IV that is not 16.
    [[nodiscard]] static Result<QByteArray> encodeFrame(
        const StoreKey& key, const std::optional<StoreValue>& value,
        const std::optional<SecretBytes>& cipherKey = std::nullopt, QByteArrayView iv = {});

private:
    struct Impl;
    explicit RecordStore(std::unique_ptr<Impl> impl);
    // The automatic compaction after a write: runs when the replaced or
    // deleted records are above 60 and above 15 % of the live ones.
    void _compactIfNeeded();
    std::unique_ptr<Impl> d;
};
