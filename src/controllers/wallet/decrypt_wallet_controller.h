#pragma once
// Unlocks a stored or imported profile with its password.

#include "core/services/app_context.h"
#include "core/utils/secret_bytes.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Wallet;

class DecryptWalletController : public QObject {
    Q_OBJECT
public:
    explicit DecryptWalletController(const AppContext& context, QObject* parent = nullptr);

    const QString tag = QStringLiteral("DecryptKeysController");

    std::shared_ptr<Wallet> wallet;
    // None, or "Passwort falsch".
    std::optional<QString> errorText;
    // Set while an attempt runs and kept once one succeeded, so that nothing
    // starts a second attempt on an unlocked profile.
    bool busy = false;
    // The screen has been closed with the unlocked profile.
    bool closed = false;

    void initController(std::shared_ptr<Wallet> wallet);
    // The button is only held back while an attempt runs.
    [[nodiscard]] bool allowDecrypt() const { return !busy; }
    // The unlocked profile, or null (and `errorText` set) for a wrong password.
    std::shared_ptr<Wallet> onClickDecryptWallet(const PwdBytes& password);
    // The screen's action: unlocks and, the first time it works, closes the
    // screen with the profile as its result (Interaction::pop).
    void onSubmit(const PwdBytes& password);

Q_SIGNALS:
    void changed();

private:
    const AppContext& context_;
};
