#pragma once
// Makes a new profile protected by a password: its own account with fresh
// keys, encrypted with the password, made current and stored.

#include "core/services/app_context.h"
#include "core/utils/secret_bytes.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class MainController;
class Wallet;

class CreateWalletController : public QObject {
    Q_OBJECT
public:
    explicit CreateWalletController(const AppContext& context, QObject* parent = nullptr);

    const QString tag = QStringLiteral("CreateWalletController");

    QString nameText;
    PwdBytes passwordText;
    PwdBytes repeatText;
    bool busy = false;
    bool created = false;
    bool fatalError = false;
    QString fatalErrorDetail;
    bool finished = false;
    // Made without a password, as the user confirmed: nothing may claim that
    // a password protects it.
    bool withoutPassword = false;

    // Empties the fields and clears `created`.
    void initController();
    // Both entries equal (an empty password is allowed), not busy, a name of
    // at least two characters.
    [[nodiscard]] bool allowEncrypt() const;
    // Runs the creation when allowed and not done yet; `created` or
    // `fatalError` tell the outcome. Without a password it first asks
    // whether to go on; declined, neither is set.
    QCoro::Task<> onClickEncryptKeys();
    // After "Verstanden": redraws the home screen and replaces the screens by
    // a new home screen, once.
    void onFinish();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] static QCoro::Task<bool> _confirmWithoutPassword(Interaction* ui);
    void _createAndEncryptWallet(const PwdBytes& password);
    void _forgetHalfMadeWallet(MainController* main, const std::shared_ptr<Wallet>& made,
                               std::shared_ptr<Wallet> previous);

    const AppContext& context_;
};
