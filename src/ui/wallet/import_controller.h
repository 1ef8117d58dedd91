#pragma once
// Reads an exported profile text and, once it is unlocked, stores it like
// any other profile (replacing a stored one with the same id).

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Wallet;

class ImportController : public QObject {
    Q_OBJECT
public:
    explicit ImportController(QObject* parent = nullptr);

    const QString tag = QStringLiteral("ImportController");

    std::shared_ptr<Wallet> wallet;
    std::optional<QString> errorMessage;

    void initController() { errorMessage.reset(); }
    // The profile of the file's content; null with "Wrong wallet file" when
    // the content is no profile text.
    std::shared_ptr<Wallet> readWalletText(const QString& content);
    // Makes the unlocked profile current and stores it; false when the store
    // did not take it.
    bool _onWalletDecrypted(std::shared_ptr<Wallet> unlocked);

Q_SIGNALS:
    void changed();
};
