/*
 * Keeps one Ed25519 and one X25519 pair per party in a YAML file. open() reads the file once;
 * keys() then answers from the cache, from the stored entries, or by making a new pair and saving
 * it. The file holds only the private halves, from which both pairs are rebuilt.
 */
#include "key_store.h"

#include "core/protocol/yaml_converter.h"
#include "core/protocol/yaml_writer.h"

#include <QFile>
#include <QSaveFile>

namespace {

constexpr const char* kEdSeed = "ed25519_seed";
constexpr const char* kXPrivate = "x25519_private_key";

QByteArray fromBase64(const Value& party, const char* key) {
    const auto found = party.find(key);
    return found == party.end() ? QByteArray()
                                : QByteArray::fromBase64(toQString(*found).toLatin1());
}

}  // namespace

Result<KeyStore> KeyStore::open(const QString& file) {
    QFile in(file);
    // Nothing is written yet; the file appears when keys() makes the first pair.
    if (!in.exists()) {
        return KeyStore(file, Value::object());
    }
    if (!in.open(QIODevice::ReadOnly)) {
        return Result<KeyStore>::failure(QStringLiteral("cannot read ") + file);
    }
    Result<Value> stored = YamlConverter::_toMap(QString::fromUtf8(in.readAll()));
    // A file that cannot be parsed is an error and not an empty store, since the next save would
    // replace it and every party would lose its identity.
    if (!stored || !stored->is_object()) {
        return Result<KeyStore>::failure(QStringLiteral("damaged key file ") + file);
    }
    return KeyStore(file, std::move(*stored));
}

Result<PartyKeys> KeyStore::keys(const QString& party) {
    if (const auto cached = cache_.find(party); cached != cache_.end()) {
        return cached->second;
    }
    const std::string name = party.toStdString();
    if (stored_.contains(name)) {
        const Value& entry = stored_[name];
        Result<KeyPairEd> ed = MyEcCrypt::createKeyPairEdFromSeed(fromBase64(entry, kEdSeed));
        Result<KeyPairX> x = MyEcCrypt::createKeyPairXFromSeed(fromBase64(entry, kXPrivate));
        // Damaged entries are reported, not replaced, for the same reason: new keys would silently
        // turn the party into another one.
        if (!ed || !x) {
            return Result<PartyKeys>::failure(QStringLiteral("damaged keys of ") + party);
        }
        return cache_.emplace(party, PartyKeys{*ed, *x}).first->second;
    }
    std::optional<KeyPairEd> ed = MyEcCrypt::createKeyPairEd();
    std::optional<KeyPairX> x = MyEcCrypt::createKeyPairX();
    if (!ed || !x) {
        return Result<PartyKeys>::failure(QStringLiteral("cannot make keys for ") + party);
    }
    Value entry = Value::object();
    entry[kEdSeed] = ed->seed().view().toByteArray().toBase64().toStdString();
    entry[kXPrivate] = x->privateKey().view().toByteArray().toBase64().toStdString();
    stored_[name] = std::move(entry);
    // Saved before the pair is cached and returned; if saving fails, the caller gets the error and
    // not the pair.
    if (const Status saved = _save(); !saved) {
        return Result<PartyKeys>::failure(saved.error());
    }
    return cache_.emplace(party, PartyKeys{*ed, *x}).first->second;
}

Status KeyStore::_save() const {
    QSaveFile out(file_);
    if (!out.open(QIODevice::WriteOnly)) {
        return Status::failure(QStringLiteral("cannot write ") + file_);
    }
    // The permissions are set before the first write, so the private keys are at no time in a file
    // with wider access. The whole store is written each time.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write("# Private keys of the demo server's parties. Delete the file for new keys.\n");
    out.write(QByteArray::fromStdString(YamlWriter::writeUtf8(stored_)));
    return out.commit() ? success() : Status::failure(QStringLiteral("cannot write ") + file_);
}
