/*
 * Keeps one profile's small pieces of state in a RecordStore that initBox opens and box_ holds;
 * the other methods go through it. Until an open has succeeded, reads give empty results and
 * writes give a failure. Server entries and receipts share one key space, and the key's prefix
 * alone tells a receipt apart.
 */
#include "core/storage/user_box.h"

#include "core/utils/log.h"

namespace {

// Stored keys begin with this text, so changing it would hide the receipts already kept.
const QString kReceiptPrefix = QStringLiteral("ballotReceipt:");
// Ten digits keep the keys' order, which is the order of the texts, the
// order in which they were kept.
constexpr int kReceiptDigits = 10;

// The receipt keys in the store's key order.
QStringList receiptKeys(const RecordStore& box) {
    QStringList found;
    for (const StoreKey& key : box.keys()) {
        const QString* text = std::get_if<QString>(&key);
        if (text != nullptr && text->startsWith(kReceiptPrefix)) {
            found << *text;
        }
    }
    return found;
}

}  // namespace

QString UserBox::boxName(const PublicKeyX& publicKeyX) {
    return QStringLiteral("userBox-") + MyEcCrypt::hashFromPublicKeyX(publicKeyX);
}

Status UserBox::initBox(const PublicKeyX& publicKeyX, const SecretBytes& key,
                        const QString& folder) {
    const QString name = boxName(publicKeyX);
    Log::d(tag_, QStringLiteral("initBox; boxName: ") + name);
    Result<std::shared_ptr<RecordStore>> opened = RecordStore::open(name, folder, key);
    if (!opened) {
        return Status::failure(opened.error());
    }
    // Assigned only after a successful open, so a failed call leaves box_ as it was.
    box_ = std::move(opened).value();
    return success();
}

QString UserBox::getLastGroupIdByServer(const QString& serverUrl) const {
    if (!box_) {
        return QString();
    }
    const std::optional<StoreValue> value = box_->get(serverUrl);
    if (!value) {
        return QString();
    }
    // A value of another type is logged and answered like a missing one, so the caller sees "" in
    // both cases.
    if (const QString* groupId = std::get_if<QString>(&*value)) {
        return *groupId;
    }
    Log::w(tag_, QStringLiteral("getLastGroupIdByServer: stored value is not a text"));
    return QString();
}

// The URL itself is the key, so a second call for the same server replaces the earlier id.
Status UserBox::setLastGroupIdByServer(const QString& serverUrl, const QString& groupId) {
    if (!box_) {
        return Status::failure(QStringLiteral("The per-profile store is not open"));
    }
    return box_->put(serverUrl, groupId);
}

QStringList UserBox::ballotReceipts() const {
    QStringList texts;
    if (!box_) {
        return texts;
    }
    for (const QString& key : receiptKeys(*box_)) {
        const std::optional<StoreValue> value = box_->get(key);
        if (const QString* text = value ? std::get_if<QString>(&*value) : nullptr) {
            texts << *text;
        }
    }
    return texts;
}

Status UserBox::addBallotReceipt(const QString& text) {
    if (!box_) {
        return Status::failure(QStringLiteral("The per-profile store is not open"));
    }
    const QStringList keys = receiptKeys(*box_);
    // The zero padding makes the last key the highest number: after "ballotReceipt:0000000007" the
    // tail reads as 7 and the next key ends in 0000000008. An empty store starts at 1.
    const qint64 next =
        keys.isEmpty() ? 1 : keys.last().mid(kReceiptPrefix.size()).toLongLong() + 1;
    const QString key =
        kReceiptPrefix + QStringLiteral("%1").arg(next, kReceiptDigits, 10, QLatin1Char('0'));
    if (Status written = box_->put(key, text); !written) {
        return written;
    }
    // Success is reported only once the flush has succeeded; when it fails, the record has already
    // been put.
    return box_->flush();
}
