// The record store's frame decoder on any file: the input after its first
// byte is written as a store file and opened. An odd first byte opens it as
// an encrypted store, with the key of the encrypted frame vector
// (00 01 .. 1f), so that the frames' decryption is reached too.

#include "core/storage/record_store.h"
#include "fuzz_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

const QString kName = QStringLiteral("fuzzbox");

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return folder().isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = RecordStore::pathOf(kName, folder().path());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        if (size > 0) {
            file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
        }
    }
    std::optional<SecretBytes> key;
    if (size > 0 && (data[0] & 1) != 0) {
        QByteArray bytes(32, '\0');
        for (int index = 0; index < bytes.size(); ++index) {
            bytes[index] = char(index);
        }
        key = SecretBytes(bytes);
    }
    const auto store = RecordStore::open(kName, folder().path(), std::move(key));
    if (store.ok()) {
        for (const StoreKey& storeKey : (*store)->keys()) {
            (void)(*store)->get(storeKey);
        }
        (void)(*store)->values();
        (*store)->close();
    }
    QFile::remove(path + QLatin1Char('c'));
    return 0;
}
