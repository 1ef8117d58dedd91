#pragma once
// Reads an exported profile text and, once it is unlocked, stores it like
// any other profile (replacing a stored one with the same id).

#include "core/services/app_context.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class Wallet;

class ImportController : public QObject {
    Q_OBJECT
public:
    // Larger files are no exported profile; they are not read into memory.
    static constexpr qint64 maxFileSize = 8 * 1024 * 1024;

    explicit ImportController(const AppContext& context, QObject* parent = nullptr);

    const QString tag = QStringLiteral("ImportController");

    std::shared_ptr<Wallet> wallet;
    std::optional<QString> errorMessage;
    // An import runs (file picker or unlock screen open).
    bool running = false;
    // The screen has been closed with the imported profile.
    bool closed = false;

    void initController() { errorMessage.reset(); }
    // The screen's button: lets the user pick a file, unlocks the profile in
    // it on the unlock screen, stores it and closes the screen with it.
    // Started without being awaited; a second start while one runs is ignored.
    QCoro::Task<> loadWalletFile();
    // The profile of the file's content; null with "Wrong wallet file" when
    // the content is no profile text.
    std::shared_ptr<Wallet> readWalletText(const QString& content);
    // Makes the unlocked profile current and stores it; false when the store
    // did not take it.
    bool _onWalletDecrypted(std::shared_ptr<Wallet> unlocked);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _loadWalletFile();

    const AppContext& context_;
};
