#pragma once
// Unlocks a stored or imported profile with its password.

#include "utils/secret_bytes.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Wallet;

class DecryptWalletController : public QObject {
    Q_OBJECT
public:
    explicit DecryptWalletController(QObject* parent = nullptr);

    const QString tag = QStringLiteral("DecryptKeysController");

    std::shared_ptr<Wallet> wallet;
    // None, or "Passwort falsch".
    std::optional<QString> errorText;
    bool busy = false;

    void initController(std::shared_ptr<Wallet> wallet);
    // The button is only held back while an attempt runs.
    [[nodiscard]] bool allowDecrypt() const { return !busy; }
    // The unlocked profile, or null (and `errorText` set) for a wrong password.
    std::shared_ptr<Wallet> onClickDecryptWallet(const PwdBytes& password);

Q_SIGNALS:
    void changed();
};
