#pragma once
// The encrypted per-profile store "userBox-<profile id>": the group last
// chosen on each server, under the server's URL, and the receipts of the
// accepted ballots, under "ballotReceipt:" and a running number.

#include "core/crypt/my_ec_crypt.h"
#include "core/storage/record_store.h"
#include "core/utils/result.h"
#include "core/utils/secret_bytes.h"

#include <QString>
#include <QStringList>

#include <memory>

class UserBox {
public:
    // The store's name for a profile: "userBox-" + MD5 of its X25519 public key.
    [[nodiscard]] static QString boxName(const PublicKeyX& publicKeyX);

    // Opens the store of the profile in `folder`, encrypted with `key` (the
    // 32-byte SHA-256 of the profile's X25519 private key). Failures, a wrong
    // key among them, reach the caller.
    Status initBox(const PublicKeyX& publicKeyX, const SecretBytes& key, const QString& folder);

    [[nodiscard]] bool isOpen() const { return box_ != nullptr; }

    // The group id stored for the server's URL, "" when there is none.
    [[nodiscard]] QString getLastGroupIdByServer(const QString& serverUrl) const;
    Status setLastGroupIdByServer(const QString& serverUrl, const QString& groupId);

    // The stored receipt texts, oldest first.
    [[nodiscard]] QStringList ballotReceipts() const;
    // Keeps the text under the next running number.
    Status addBallotReceipt(const QString& text);

private:
    const QString tag_ = QStringLiteral("MyBox");
    std::shared_ptr<RecordStore> box_;
};
