#include "core/storage/user_box.h"

#include "core/utils/log.h"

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
    if (const QString* groupId = std::get_if<QString>(&*value)) {
        return *groupId;
    }
    Log::w(tag_, QStringLiteral("getLastGroupIdByServer: stored value is not a text"));
    return QString();
}

Status UserBox::setLastGroupIdByServer(const QString& serverUrl, const QString& groupId) {
    if (!box_) {
        return Status::failure(QStringLiteral("The per-profile store is not open"));
    }
    return box_->put(serverUrl, groupId);
}
