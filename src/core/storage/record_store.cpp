/*
 * Keeps a key-value store in memory and mirrors its changes to an append-only file of checksummed
 * frames. Opening returns a store already registered in this process, or takes the file lock,
 * settles a leftover compaction file and replays the frames into the record map. Reads are
 * answered from that map alone. Changes append a frame first and update the map only afterwards,
 * through the same step that loading uses. Compaction copies the live frames to a second file and
 * renames it over the first. The record methods take no lock, so a change must not run alongside
 * other calls on the same store.
 */
#include "core/storage/record_store.h"

#include "core/crypt/primitives.h"
#include "core/storage/os_file.h"
#include "core/utils/checksum.h"
#include "core/utils/log.h"
#include "core/utils/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The key length is checked before a cipher is built, so code that holds a Cipher can rely on 32
// bytes.
constexpr qsizetype kCipherKeyLength = 32;
constexpr qsizetype kIvLength = 16;
constexpr qsizetype kAesBlock = 16;
// Serves both as the least amount read per refill and as the fill level at which compaction writes
// its output block.
constexpr qsizetype kCompactionBlock = 64000;
// The length of a text key is stored in a single byte, which sets this limit.
constexpr qsizetype kMaxTextKeyBytes = 255;
// Length field plus checksum: the smallest frame that can exist.
constexpr quint32 kMinFrameLength = 8;
// Above this many replaced or deleted records, and above this share of the
// live ones, a write compacts the file by itself.
constexpr int kAutoCompactDeleted = 60;
constexpr double kAutoCompactRatio = 0.15;

// These numbers are written into the file, so changing one would make existing stores unreadable.
enum KeyType : std::uint8_t { kIntegerKey = 0, kTextKey = 1 };
enum ValueType : std::uint8_t {
    kNoneValue = 0,
    kIntegerValue = 1,
    kRealValue = 2,
    kFlagValue = 3,
    kTextValue = 4,
};

QString tag() {
    return QStringLiteral("RecordStore");
}

QString keyLengthError() {
    return QStringLiteral("The encryption key has to be a 32 byte (256 bit) array.");
}

// The value cipher of an encrypted store. Its checksum start value ties every
// frame to the key, so frames of another key never pass as intact.
struct Cipher {
    SecretBytes key;
    std::uint32_t crcInit = 0;
};

// The checksum start value is derived from the key alone, so it need not be stored: opening with
// the same key computes the same value again.
Cipher makeCipher(const SecretBytes& key) {
    return Cipher{key, crc32(primitives::sha256(key.view()).view())};
}

// The byte order is fixed to little endian, so a file reads the same on every platform.
void appendU32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Stores the exact bit pattern. Going through memcpy avoids the undefined behaviour of reading a
// double through an integer pointer.
void appendDouble(QByteArray& out, double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    out.append(bytes, 8);
}

// The caller has to make sure that four bytes are there; the pointer need not be aligned.
quint32 readU32(const char* data) {
    return qFromLittleEndian<quint32>(data);
}

double readDouble(const char* data) {
    const quint64 bits = qFromLittleEndian<quint64>(data);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An integer key takes 5 bytes, the type and four bytes of number. A text key takes the type, one
// length byte and the UTF-8 text, so "ab" becomes 1, 2, 'a', 'b'. The limit counts UTF-8 bytes,
// not characters.
Result<QByteArray> encodeKey(const StoreKey& key) {
    QByteArray out;
    if (const auto* number = std::get_if<std::uint32_t>(&key)) {
        out.append(char(kIntegerKey));
        appendU32(out, *number);
        return out;
    }
    const QByteArray text = std::get<QString>(key).toUtf8();
    if (text.size() > kMaxTextKeyBytes) {
        return Result<QByteArray>::failure(
            QStringLiteral("The key is %1 UTF-8 bytes long; a store key holds at most 255.")
                .arg(text.size()));
    }
    out.append(char(kTextKey));
    out.append(char(std::uint8_t(text.size())));
    out.append(text);
    return out;
}

// Writes a type byte followed by the payload. The result is never empty, even for a none value,
// which is what lets an empty value field stand for a deletion.
QByteArray encodeValue(const StoreValue& value) {
    QByteArray out;
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.append(char(kNoneValue));
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out.append(char(kIntegerValue));
                // Integers travel as a double, which is exact for magnitudes up to 2^53. The type
                // byte is what turns them back into integers on reading.
                appendDouble(out, double(v));
            } else if constexpr (std::is_same_v<T, double>) {
                out.append(char(kRealValue));
                appendDouble(out, v);
            } else if constexpr (std::is_same_v<T, bool>) {
                out.append(char(kFlagValue));
                out.append(char(v ? 1 : 0));
            } else {
                const QByteArray text = v.toUtf8();
                out.append(char(kTextValue));
                // A text too long for this cast also makes the frame exceed 32 bits, and
                // encodeFrameWith refuses such a frame.
                appendU32(out, quint32(text.size()));
                out.append(text);
            }
        },
        value);
    return out;
}

// Builds length, key, optional value and checksum. Integer key 7 with the value true and no cipher
// takes 4 + 5 + 2 + 4 = 15 bytes; its deletion frame has no value field and takes 13. With a
// cipher only the value is encrypted, behind its initialisation vector, so a key can be decoded
// without decrypting anything. An empty `iv` asks for a random one; without a cipher `iv` is
// ignored.
Result<QByteArray> encodeFrameWith(const StoreKey& key, const std::optional<StoreValue>& value,
                                   const Cipher* cipher, QByteArrayView iv) {
    using R = Result<QByteArray>;
    auto keyBytes = encodeKey(key);
    if (!keyBytes) {
        return keyBytes;
    }
    QByteArray frame;
    appendU32(frame, 0);  // the length, known at the end
    frame.append(*keyBytes);
    if (value) {
        QByteArray clear = encodeValue(*value);
        if (cipher != nullptr) {
            const QByteArray vector =
                iv.isEmpty() ? primitives::randomBytes(kIvLength) : iv.toByteArray();
            if (vector.size() != kIvLength) {
                return R::failure(QStringLiteral("The initialisation vector has to be 16 bytes."));
            }
            auto encrypted = primitives::aes256CbcEncrypt(cipher->key.view(), vector, clear);
            // The plaintext is overwritten before the result is looked at, so that a failed
            // encryption wipes it too.
            clear.fill('\0');
            if (!encrypted) {
                return R::failure(encrypted.error());
            }
            frame.append(vector);
            frame.append(*encrypted);
        } else {
            frame.append(clear);
        }
    }
    // The stored length counts the whole frame, including its own four bytes and the checksum
    // still to be appended.
    const qint64 total = qint64(frame.size()) + 4;
    if (total > qint64(std::numeric_limits<quint32>::max())) {
        return R::failure(QStringLiteral("The value is too large for a store frame."));
    }
    // The length has to be in place before the checksum is taken, because the checksum covers it
    // as well.
    qToLittleEndian(quint32(total), frame.data());
    appendU32(frame, crc32(frame, cipher != nullptr ? cipher->crcInit : 0));
    return frame;
}

// `size` is the number of encoded bytes the key took, which is where the value field begins.
struct DecodedKey {
    StoreKey key;
    qsizetype size = 0;
};

// Reads the key at the start of `data`, which may go on with the value field. Each length is
// checked before the bytes are touched, since readFrame also calls this on frames whose checksum
// does not match.
Result<DecodedKey> decodeKey(QByteArrayView data) {
    using R = Result<DecodedKey>;
    const QString truncated =
        QStringLiteral("The key of a frame is cut off. Frame might be corrupted.");
    if (data.isEmpty()) {
        return R::failure(truncated);
    }
    switch (std::uint8_t(data[0])) {
        case kIntegerKey:
            if (data.size() < 5) {
                return R::failure(truncated);
            }
            return DecodedKey{StoreKey(std::uint32_t(readU32(data.data() + 1))), 5};
        case kTextKey: {
            if (data.size() < 2) {
                return R::failure(truncated);
            }
            const qsizetype length = std::uint8_t(data[1]);
            if (data.size() < 2 + length) {
                return R::failure(truncated);
            }
            return DecodedKey{StoreKey(QString::fromUtf8(data.sliced(2, length))), 2 + length};
        }
        default:
            return R::failure(QStringLiteral("Unsupported key type. Frame might be corrupted."));
    }
}

// Decodes one value from clear bytes and checks every payload for its full size first. Bytes
// behind the payload are ignored.
Result<StoreValue> decodeValue(QByteArrayView data) {
    using R = Result<StoreValue>;
    const auto cutOff = [] {
        return R::failure(
            QStringLiteral("The value of a frame is cut off. Frame might be corrupted."));
    };
    if (data.isEmpty()) {
        return cutOff();
    }
    const std::uint8_t type = std::uint8_t(data[0]);
    const QByteArrayView rest = data.sliced(1);
    switch (type) {
        case kNoneValue:
            return StoreValue();
        case kIntegerValue: {
            if (rest.size() < 8) {
                return cutOff();
            }
            // A fraction is dropped towards zero, so 3.7 reads as 3.
            const double number = std::trunc(readDouble(rest.data()));
            // 2^63 is the first double outside the signed 64-bit range.
            constexpr double kLimit = 9223372036854775808.0;
            // Converting a double outside the integer range is undefined behaviour, so infinities,
            // NaN and out-of-range numbers are refused first. The lower bound itself, -2^63, is a
            // valid integer and passes.
            if (!std::isfinite(number) || number < -kLimit || number >= kLimit) {
                return R::failure(
                    QStringLiteral("An integer value is out of range. Frame might be corrupted."));
            }
            return StoreValue(std::int64_t(number));
        }
        case kRealValue:
            if (rest.size() < 8) {
                return cutOff();
            }
            return StoreValue(readDouble(rest.data()));
        case kFlagValue:
            if (rest.isEmpty()) {
                return cutOff();
            }
            return StoreValue(rest[0] != 0);
        case kTextValue: {
            if (rest.size() < 4) {
                return cutOff();
            }
            const qint64 length = readU32(rest.data());
            // Subtracting is fine because at least four bytes are known to be there, and it avoids
            // the overflow that adding 4 to a huge stored length could cause where sizes are 32
            // bits wide.
            if (rest.size() - 4 < length) {
                return cutOff();
            }
            return StoreValue(QString::fromUtf8(rest.sliced(4, qsizetype(length))));
        }
        default:
            return R::failure(
                QStringLiteral("Unsupported value type %1. Frame might be corrupted.").arg(type));
    }
}

// `length` is the size of the whole frame in the file, which is how far load() moves on to the
// next one.
struct DecodedFrame {
    StoreKey key;
    std::optional<StoreValue> value;  // none for a deletion frame
    quint32 length = 0;
};

// What one frame at the read position turned out to be. A damaged frame is
// what an interrupted write leaves (cut off, or a checksum that fails); an
// undecodable frame passed its checksum, so it was written like that on
// purpose and is not ours to cut away.
struct FrameReading {
    enum Kind { kFrame, kDamaged, kUndecodable } kind = kDamaged;
    DecodedFrame frame;
    QString error;
    // Damaged only by its checksum while its layout is sound: the mark of a
    // frame written under another key.
    bool soundLayout = false;
};

// An encrypted value is the vector plus at least one whole cipher block. Sizes 32 and 48 fit, 40
// does not because 24 bytes of ciphertext are no multiple of 16. Size 0 is a deletion frame.
bool encryptedValueFieldFits(qsizetype size) {
    return size == 0 || (size >= kIvLength + kAesBlock && (size - kIvLength) % kAesBlock == 0);
}

// Reads the frame at the start of `rest`. The result begins as damaged, turns undecodable once the
// checksum matches, and becomes a frame only when key and value have both been decoded, so an
// early return reports the right kind.
FrameReading readFrame(QByteArrayView rest, const Cipher* cipher) {
    FrameReading reading;
    if (rest.size() < 4) {
        return reading;
    }
    const quint32 length = readU32(rest.data());
    // The minimum keeps the slices below within bounds: a length of 8 leaves a body of just the
    // length field and an empty key. The upper bound catches a frame whose end was never written.
    if (length < kMinFrameLength || length > quint64(rest.size())) {
        return reading;
    }
    const QByteArrayView body = rest.first(length - 4);
    const quint32 stored = readU32(rest.data() + length - 4);
    // Decoded before the checksum is compared, because the layout check for a damaged frame needs
    // the key's size. A key error counts only once the checksum has matched.
    auto key = decodeKey(body.sliced(4));
    if (crc32(body, cipher != nullptr ? cipher->crcInit : 0) != stored) {
        reading.soundLayout =
            key.ok() && (cipher == nullptr || encryptedValueFieldFits(body.size() - 4 - key->size));
        return reading;
    }
    reading.kind = FrameReading::kUndecodable;
    if (!key) {
        reading.error = key.error();
        return reading;
    }
    reading.frame.key = std::move(key->key);
    reading.frame.length = length;
    const QByteArrayView field = body.sliced(4 + key->size);
    // No value field means a deletion; `value` stays empty and there is nothing to decrypt.
    if (field.isEmpty()) {
        reading.kind = FrameReading::kFrame;
        return reading;
    }
    Result<StoreValue> value = StoreValue();
    if (cipher != nullptr) {
        if (field.size() < kIvLength) {
            reading.error =
                QStringLiteral("An encrypted value is cut off. Frame might be corrupted.");
            return reading;
        }
        auto clear = primitives::aes256CbcDecrypt(cipher->key.view(), field.first(kIvLength),
                                                  field.sliced(kIvLength));
        if (!clear) {
            reading.error =
                QStringLiteral("Could not decrypt a value (%1). Frame might be corrupted.")
                    .arg(clear.error());
            return reading;
        }
        value = decodeValue(clear->view());
    } else {
        value = decodeValue(field);
    }
    if (!value) {
        reading.error = value.error();
        return reading;
    }
    reading.frame.value = std::move(*value);
    reading.kind = FrameReading::kFrame;
    return reading;
}

// Reads frames that come in rising file order through one block at a time,
// so that compaction does not make a system call per record.
class BlockReader {
public:
    explicit BlockReader(QFile& file) : file_(file) {}

    // Returns a view into the current block, valid only until the next read refills it. A range
    // not fully inside the block starts a new block at its own offset: with bytes 0 to 63999
    // loaded, 100 bytes at 63950 cause a refill from 63950. A record longer than the block size is
    // read whole.
    std::optional<QByteArrayView> read(qint64 offset, qsizetype length) {
        if (offset < start_ || offset + length > start_ + block_.size()) {
            if (!file_.seek(offset)) {
                return std::nullopt;
            }
            block_ = file_.read(std::max(length, kCompactionBlock));
            start_ = offset;
        }
        // Still too short after a refill, so the file ended early or could not be read.
        if (offset + length > start_ + block_.size()) {
            return std::nullopt;
        }
        return QByteArrayView(block_).sliced(offset - start_, length);
    }

private:
    QFile& file_;
    qint64 start_ = 0;
    QByteArray block_;
};

// The weak pointer keeps the registry from holding a store alive. `raw` identifies the entry's
// owner even when the weak pointer has already expired, as it has inside the store's destructor.
struct RegistryEntry {
    std::weak_ptr<RecordStore> store;
    const RecordStore* raw = nullptr;
};

// Stores open in this process by file path. The file lock would refuse a
// second open from this process too, so a repeated open must find the
// store here.
struct Registry {
    // Recursive because open() holds it while it may drop the last reference to an existing store;
    // that destructor closes the store, which locks the mutex again on the same thread.
    std::recursive_mutex mutex;
    std::map<QString, RegistryEntry> stores;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

QString& defaultFolderSetting() {
    static QString folder;
    return folder;
}

// Gives one spelling per folder, absolute and cleaned, because the resulting path is the
// registry's lookup key. An empty folder means the default one.
QString resolveFolder(const QString& folder) {
    const QString chosen = folder.isEmpty() ? RecordStore::defaultFolder() : folder;
    // cleanPath also drops a trailing separator.
    return QDir(QDir::cleanPath(QDir::fromNativeSeparators(chosen))).absolutePath();
}

}  // namespace

struct RecordStore::Impl {
    struct Record {
        StoreValue value;
        // Where the record's latest frame starts in the file and how long it is. Only compaction
        // reads them, to copy the frame without encoding it again.
        qint64 offset = 0;
        quint32 length = 0;
    };

    QString path;
    QString compactionPath;
    std::optional<Cipher> cipher;
    // Declared before `file`: members are destroyed in reverse order, so a failed open closes the
    // file before it gives up the lock.
    std::unique_ptr<FileLock> lock;
    QFile file;
    // The end of the last good frame, where the next one goes.
    qint64 writePos = 0;
    std::map<StoreKey, Record> records;
    // Counts records replaced or deleted, not dead frames. Putting a key twice and then removing
    // it counts 2, while the file holds three frames that are no longer needed.
    int deleted = 0;
    bool open = false;

    [[nodiscard]] const Cipher* cipherOrNull() const { return cipher ? &*cipher : nullptr; }

    // Two missing keys match, and a key on only one side never does, so an encrypted store is not
    // handed out to a caller without a key.
    [[nodiscard]] bool hasKey(const std::optional<SecretBytes>& key) const {
        if (!key || !cipher) {
            return !key && !cipher;
        }
        return primitives::constantTimeEquals(key->view(), cipher->key.view());
    }

    // Has to run under the lock and before the store file is opened, since opening would create
    // the file and its existence is what tells the two cases apart.
    [[nodiscard]] Status settleCompactionFile() const {
        if (!QFileInfo::exists(compactionPath)) {
            return success();
        }
        if (QFileInfo::exists(path)) {
            // The store file was never touched by the compaction that left
            // this behind; it is complete, the leftover is not needed.
            if (!QFile::remove(compactionPath)) {
                // A warning is enough, because the next compaction truncates this file before
                // using it.
                Log::w(tag(), QStringLiteral("Could not remove %1").arg(compactionPath));
            }
            return success();
        }
        Log::w(tag(), QStringLiteral("Restoring compacted file."));
        // Going on without it would create an empty store file, and the next
        // open would then throw the only copy of the records away.
        if (auto restored = osfile::replaceFile(compactionPath, path); !restored) {
            return Status::failure(
                QStringLiteral("Could not restore %1: %2").arg(path, restored.error()));
        }
        return success();
    }

    // Replays the frames in file order, so the last frame of a key decides its value. An
    // undecodable frame fails the load and leaves the file as it is. At a damaged frame the file
    // is cut and reading stops, because the start of a following frame is known only from the
    // lengths before it.
    Status load() {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            return Status::failure(
                QStringLiteral("Could not read the store %1: %2").arg(path, file.errorString()));
        }
        qsizetype position = 0;
        while (position < bytes.size()) {
            FrameReading reading =
                readFrame(QByteArrayView(bytes).sliced(position), cipherOrNull());
            if (reading.kind == FrameReading::kUndecodable) {
                return Status::failure(reading.error);
            }
            if (reading.kind == FrameReading::kDamaged) {
                // An intact first frame that only fails the key's checksum was
                // written under another key: cutting there would wipe the store.
                if (position == 0 && cipher && reading.soundLayout) {
                    return Status::failure(
                        QStringLiteral("The encryption key does not match the store %1.")
                            .arg(path));
                }
                Log::w(tag(), QStringLiteral("Recovering corrupted box."));
                if (!file.resize(position)) {
                    return Status::failure(QStringLiteral("Could not cut the damaged end of %1: %2")
                                               .arg(path, file.errorString()));
                }
                break;
            }
            // Taken out before the frame is moved from.
            const quint32 length = reading.frame.length;
            apply(std::move(reading.frame), position);
            position += length;
        }
        // After a cut this is also the new end of the file.
        writePos = position;
        return success();
    }

    // Brings the map in line with a frame that is already in the file at `offset`. Loading and
    // live changes share it, so reopening a store arrives at the same `deleted` count. Deleting an
    // absent key changes nothing.
    void apply(DecodedFrame frame, qint64 offset) {
        if (!frame.value) {
            if (records.erase(frame.key) > 0) {
                ++deleted;
            }
            return;
        }
        const bool inserted =
            records
                .insert_or_assign(std::move(frame.key),
                                  Record{std::move(*frame.value), offset, frame.length})
                .second;
        if (!inserted) {
            ++deleted;
        }
    }

    // Writes at writePos and moves it on only when the whole frame was taken. Callers that need
    // the frame's offset have to read writePos beforehand.
    Status append(const QByteArray& frame) {
        const Status written = file.seek(writePos) ? osfile::writeAll(file, frame)
                                                   : Status::failure(file.errorString());
        if (written) {
            writePos += frame.size();
            return success();
        }
        // Whatever part of the frame reached the file must not stay as a
        // damaged tail in front of the next write.
        file.resize(writePos);
        file.seek(writePos);
        return Status::failure(
            QStringLiteral("Could not write to %1: %2").arg(path, written.error()));
    }

    // Both limits must be exceeded. With 200 live records the share is 30, so the fixed limit
    // decides and the 61st dead record triggers it; with 1000 live records it takes 151.
    [[nodiscard]] bool needsCompaction() const {
        return deleted > kAutoCompactDeleted &&
               double(deleted) > kAutoCompactRatio * double(records.size());
    }
};

namespace {

Status closedError() {
    return Status::failure(QStringLiteral("The store is closed."));
}

// Removes the entry only if it still belongs to this store. Between a dying store releasing its
// file lock and arriving here, another thread may have opened the same path and registered a new
// store, which has to stay.
void unregisterStore(const QString& path, const RecordStore* store) {
    std::lock_guard guard(registry().mutex);
    auto& stores = registry().stores;
    if (auto it = stores.find(path); it != stores.end() && it->second.raw == store) {
        stores.erase(it);
    }
}

QString lockPathOf(const QString& dir, const QString& base) {
    return QDir(dir).filePath(base + QStringLiteral(".lock"));
}

}  // namespace

// Names are lowercased, so "Box" and "box" are the same store.
QString RecordStore::pathOf(const QString& name, const QString& folder) {
    return QDir(resolveFolder(folder)).filePath(name.toLower() + QLatin1String(kFileExtension));
}

// Probes the lock file and not the store file. A store open in this same process counts as in use
// too, as the lock belongs to the open file.
bool RecordStore::isInUse(const QString& name, const QString& folder) {
    return FileLock::isHeldElsewhere(lockPathOf(resolveFolder(folder), name.toLower()));
}

Result<std::shared_ptr<RecordStore>> RecordStore::open(const QString& name, const QString& folder,
                                                       std::optional<SecretBytes> key) {
    using R = Result<std::shared_ptr<RecordStore>>;
    // Checked before the registry and the disk, so a key of the wrong length has no side effects.
    if (key && qsizetype(key->size()) != kCipherKeyLength) {
        return R::failure(keyLengthError());
    }
    const QString dir = resolveFolder(folder);
    const QString base = name.toLower();
    const QString path = pathOf(name, folder);

    // Held until the end of the function, so that two threads opening the same path cannot both
    // miss the entry and compete for the file lock.
    std::lock_guard guard(registry().mutex);
    auto& stores = registry().stores;
    if (auto it = stores.find(path); it != stores.end()) {
        // Fails when the last owner is already gone but the entry is not yet removed; the call
        // then goes on to a fresh open, whose entry replaces the old one.
        if (auto existing = it->second.store.lock()) {
            if (!existing->d->hasKey(key)) {
                return R::failure(
                    QStringLiteral("The store %1 is already open with another encryption key.")
                        .arg(path));
            }
            // Callers share one object, so a close() by one of them closes the store for the
            // others too.
            return R(std::move(existing));
        }
    }

    if (auto made = PrivateFiles::makeFolder(dir); !made) {
        return R::failure(made.error());
    }
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->compactionPath = path + QLatin1Char('c');
    if (key) {
        impl->cipher = makeCipher(*key);
    }
    // The lock comes before any file is touched: the leftover compaction file
    // may belong to another process that is compacting this store right now.
    auto lock = FileLock::acquire(lockPathOf(dir, base));
    if (!lock) {
        return R::failure(lock.error());
    }
    impl->lock = std::move(*lock);
    if (auto settled = impl->settleCompactionFile(); !settled) {
        return R::failure(settled.error());
    }
    impl->file.setFileName(path);
    // Unbuffered, so that a full disk shows up in the write that hit it, where append() can still
    // undo it, and not at some later flush.
    if (!PrivateFiles::open(impl->file, QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        return R::failure(
            QStringLiteral("Could not open the store %1: %2").arg(path, impl->file.errorString()));
    }
    if (auto loaded = impl->load(); !loaded) {
        return R::failure(loaded.error());
    }
    // Set only after a full load; until then there is no store object and nothing is registered.
    impl->open = true;
    std::shared_ptr<RecordStore> store(new RecordStore(std::move(impl)));
    stores[path] = RegistryEntry{store, store.get()};
    return R(std::move(store));
}

// Affects later lookups only, since an open store keeps the path it resolved. An empty folder goes
// back to the platform's location for application data.
void RecordStore::setDefaultFolder(const QString& folder) {
    defaultFolderSetting() = folder;
}

QString RecordStore::defaultFolder() {
    const QString& folder = defaultFolderSetting();
    if (!folder.isEmpty()) {
        return folder;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

RecordStore::RecordStore(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

RecordStore::~RecordStore() {
    close();
}

// An empty result means the key is absent; a stored none value comes back as a StoreValue. After
// close() the map is empty, so no key is found.
std::optional<StoreValue> RecordStore::get(const StoreKey& key) const {
    const auto it = d->records.find(key);
    if (it == d->records.end()) {
        return std::nullopt;
    }
    return it->second.value;
}

bool RecordStore::containsKey(const StoreKey& key) const {
    return d->records.contains(key);
}

QList<StoreKey> RecordStore::keys() const {
    QList<StoreKey> result;
    result.reserve(qsizetype(d->records.size()));
    for (const auto& [key, record] : d->records) {
        result.append(key);
    }
    return result;
}

// Walks the map in the same order as keys(), so the two lists match index by index as long as
// nothing changes in between.
QList<StoreValue> RecordStore::values() const {
    QList<StoreValue> result;
    result.reserve(qsizetype(d->records.size()));
    for (const auto& [key, record] : d->records) {
        result.append(record.value);
    }
    return result;
}

qsizetype RecordStore::length() const {
    return qsizetype(d->records.size());
}

// The frame is written before the map changes, so a failed write leaves the old value readable.
// Success means the system took the data; surviving a power loss needs flush().
Status RecordStore::put(const StoreKey& key, const StoreValue& value) {
    if (!d->open) {
        return closedError();
    }
    auto frame = encodeFrameWith(key, value, d->cipherOrNull(), {});
    if (!frame) {
        return Status::failure(frame.error());
    }
    // Read before append() moves the write position, because this is where the new frame will
    // start.
    const qint64 offset = d->writePos;
    if (auto written = d->append(*frame); !written) {
        return written;
    }
    d->apply(DecodedFrame{key, value, quint32(frame->size())}, offset);
    _compactIfNeeded();
    return success();
}

Status RecordStore::remove(const StoreKey& key) {
    if (!d->open) {
        return closedError();
    }
    // Removing an absent key succeeds without a write, so repeated removals do not make the file
    // grow.
    if (!containsKey(key)) {
        return success();
    }
    auto frame = encodeFrameWith(key, std::nullopt, d->cipherOrNull(), {});
    if (!frame) {
        return Status::failure(frame.error());
    }
    const qint64 offset = d->writePos;
    if (auto written = d->append(*frame); !written) {
        return written;
    }
    d->apply(DecodedFrame{key, std::nullopt, quint32(frame->size())}, offset);
    _compactIfNeeded();
    return success();
}

Status RecordStore::flush() {
    if (!d->open) {
        return closedError();
    }
    if (auto synced = osfile::syncToDisk(d->file); !synced) {
        return Status::failure(
            QStringLiteral("Could not flush the store %1: %2").arg(d->path, synced.error()));
    }
    return success();
}

// Rewrites the file with just the current frame of each live record. Until the rename the old file
// stays complete, so a failure up to then only discards the new file. Offsets, write position and
// counter change only once the new file is in place and open.
Status RecordStore::compact() {
    if (!d->open) {
        return closedError();
    }
    if (d->deleted == 0) {
        return success();
    }
    // Pointers into the map stay valid because no record is added or removed while they are in
    // use.
    std::vector<Impl::Record*> live;
    live.reserve(d->records.size());
    for (auto& [key, record] : d->records) {
        live.push_back(&record);
    }
    // BlockReader relies on rising offsets; in key order it could refill its block for nearly
    // every record.
    std::sort(live.begin(), live.end(),
              [](const Impl::Record* a, const Impl::Record* b) { return a->offset < b->offset; });

    QFile out(d->compactionPath);
    const auto fail = [&out](const QString& why) {
        out.close();
        out.remove();
        return Status::failure(QStringLiteral("Could not compact box: ") + why);
    };
    if (!PrivateFiles::open(out,
                            QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return fail(out.errorString());
    }
    BlockReader reader(d->file);
    QByteArray block;
    // A block is written once it reaches 64000 bytes, so it can overshoot by the last record. The
    // extra half leaves room for records of up to 32000 bytes without growing.
    block.reserve(kCompactionBlock + kCompactionBlock / 2);
    std::vector<qint64> newOffsets;
    newOffsets.reserve(live.size());
    qint64 flushed = 0;
    for (const Impl::Record* record : live) {
        const auto bytes = reader.read(record->offset, record->length);
        if (!bytes) {
            return fail(QStringLiteral("Unexpected EOF."));
        }
        // The frame's place in the new file: with 64010 bytes written and 200 waiting in the
        // block, it starts at 64210. Kept aside because the old offsets must stay valid if a later
        // step fails.
        newOffsets.push_back(flushed + block.size());
        block.append(*bytes);
        if (block.size() >= kCompactionBlock) {
            if (auto written = osfile::writeAll(out, block); !written) {
                return fail(written.error());
            }
            flushed += block.size();
            block.clear();
        }
    }
    // Writes the remainder, which may be empty. When no record is left the new file has no bytes,
    // and load() reads that as an empty store.
    if (auto written = osfile::writeAll(out, block); !written) {
        return fail(written.error());
    }
    flushed += block.size();
    // The new file must be on the disk before its name replaces the old one.
    if (auto synced = osfile::syncToDisk(out); !synced) {
        return fail(synced.error());
    }
    out.close();

    // Closed because Windows normally refuses to replace an open file, and because elsewhere the
    // old handle would go on pointing at the replaced file.
    d->file.close();
    const Status replaced = osfile::replaceFile(d->compactionPath, d->path);
    if (!replaced) {
        QFile::remove(d->compactionPath);
    }
    // Reopened whether or not the rename worked, as the store needs a file handle in either case.
    if (!PrivateFiles::open(d->file, QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        // Copied before close() touches the file object that holds the reason.
        const QString error = d->file.errorString();
        close();
        return Status::failure(
            QStringLiteral("Could not reopen the store %1: %2").arg(d->path, error));
    }
    // The old file is back in use here, and the untouched offsets and write position still
    // describe it.
    if (!replaced) {
        return Status::failure(QStringLiteral("Could not compact box: ") + replaced.error());
    }
    for (std::size_t i = 0; i < live.size(); ++i) {
        live[i]->offset = newOffsets[i];
    }
    d->writePos = flushed;
    d->deleted = 0;
    return success();
}

// Can be called repeatedly; the destructor calls it as well. The file is closed before the lock is
// released, so another process cannot take over while this one still has the file open.
void RecordStore::close() {
    if (!d->open) {
        return;
    }
    d->open = false;
    d->file.close();
    d->lock.reset();
    d->records.clear();
    d->deleted = 0;
    unregisterStore(d->path, this);
}

QString RecordStore::path() const {
    return d->path;
}

bool RecordStore::isOpen() const {
    return d->open;
}

int RecordStore::deletedEntries() const {
    return d->deleted;
}

// Encodes a frame without touching any open store. A given `iv` replaces the random one, and a
// missing cipher key produces a plain frame.
Result<QByteArray> RecordStore::encodeFrame(const StoreKey& key,
                                            const std::optional<StoreValue>& value,
                                            const std::optional<SecretBytes>& cipherKey,
                                            QByteArrayView iv) {
    if (!cipherKey) {
        return encodeFrameWith(key, value, nullptr, iv);
    }
    if (qsizetype(cipherKey->size()) != kCipherKeyLength) {
        return Result<QByteArray>::failure(keyLengthError());
    }
    const Cipher cipher = makeCipher(*cipherKey);
    return encodeFrameWith(key, value, &cipher, iv);
}

void RecordStore::_compactIfNeeded() {
    if (!d->needsCompaction()) {
        return;
    }
    // The caller's change is already in the file and in the map at this point, so a failed
    // compaction is logged and not reported as a failed put or remove.
    if (auto compacted = compact(); !compacted) {
        Log::w(tag(), compacted.error());
    }
}
