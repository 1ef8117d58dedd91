/*
 * Takes a profile from a picked file to the current, stored profile. The path is: pick and decode
 * the file, parse it with readWalletText, unlock it on a pushed screen, store it with
 * _onWalletDecrypted, then pop this screen with the result. Two waits for the user lie on that
 * path, so the controller and the UI port are checked again after each. The flags running and
 * closed keep a second import from starting.
 */
#include "controllers/wallet/import_controller.h"

#include "controllers/page_requests.h"
#include "core/objects/wallet.h"
#include "core/services/interaction.h"
#include "core/services/main_controller.h"
#include "core/utils/log.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

#include <any>
#include <exception>

namespace {

const QString kFileTag = QStringLiteral("file_action");
const QString kWrongFile = QStringLiteral("Wrong wallet file");

// The text of a file the user picks; none when nothing was picked or the file
// cannot be read as UTF-8 text (logged, no message: the user may try again).
QCoro::Task<std::optional<QString>> textFileFromExternalStorage(Interaction* ui) {
    Log::d(kFileTag, QStringLiteral("textFileFromExternalStorage; isDesktopOrWeb: %1")
                         .arg(MainController::isDesktopOrWeb() ? QStringLiteral("true")
                                                               : QStringLiteral("false")));
    // Built before the co_await: g++ 12 cannot keep literal temporaries
    // inside the awaited expression.
    const QString title = QStringLiteral("Benutzerprofil importieren");
    const QStringList suffixes{QStringLiteral("txt")};
    const std::optional<QString> path = co_await ui->pickFileToOpen(title, suffixes);
    // No choice made: the caller gets none and shows no error.
    if (!path) {
        co_return std::nullopt;
    }
    Log::d(kFileTag, QStringLiteral("loadWalletFile -> use for Web"));
    Log::d(kFileTag, QStringLiteral("loadWalletFile file: ") + QFileInfo(*path).fileName());
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::e(kFileTag,
               QStringLiteral("textFileFromExternalStorage (Web); error: ") + file.errorString());
        co_return std::nullopt;
    }
    // The limit is 8 * 1024 * 1024 = 8388608 bytes; a file of exactly that size is still read, one
    // byte more is not.
    if (file.size() > ImportController::maxFileSize) {
        // Read nothing of it: the caller takes an oversized text as no profile.
        co_return QString();
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // The error state is known only after decoding, so the text must not be used before this
    // check.
    if (decoder.hasError()) {
        Log::e(kFileTag, QStringLiteral("textFileFromExternalStorage (Web); error: the file is "
                                        "not UTF-8 text"));
        co_return std::nullopt;
    }
    co_return text;
}

}  // namespace

ImportController::ImportController(const AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

QCoro::Task<> ImportController::loadWalletFile() {
    // The task runs at once up to its first wait, so running is already set when a second click
    // arrives. After a successful import closed blocks any further start.
    if (running || closed) {
        co_return;
    }
    // Desktop builds need no storage permission.
    co_await _loadWalletFile();
}

QCoro::Task<> ImportController::_loadWalletFile() {
    // This object may be destroyed while a dialog is open. The guarded pointer lives in the
    // coroutine frame and turns null then, so it must be tested after each co_await before any
    // member is touched.
    QPointer<ImportController> self(this);
    running = true;
    errorMessage.reset();
    wallet.reset();
    Q_EMIT changed();
    try {
        const QString fileName =
            context_.main != nullptr ? context_.main->walletFileName() : QString();
        // Takes what follows the last dot: for "a.txt" the dot is at 1 and mid(2) gives "txt".
        // Without a dot lastIndexOf gives -1, so mid(0) logs the whole name.
        Log::d(tag, QStringLiteral("_loadWalletFile; fileExtension: ") +
                        fileName.mid(fileName.lastIndexOf(u'.') + 1) + QStringLiteral(" wallet 1"));
        Interaction* ui = context_.ui;
        if (ui == nullptr) {
            running = false;
            co_return;
        }
        const std::optional<QString> content = co_await textFileFromExternalStorage(ui);
        if (!self) {
            co_return;
        }
        // Fetched again, because the window may have closed while the file picker was open.
        ui = context_.ui;
        if (!content || ui == nullptr) {
            running = false;
            co_return;
        }
        std::shared_ptr<Wallet> read = readWalletText(*content);
        Log::d(tag, QStringLiteral("wallet 2: ") +
                        (read ? QStringLiteral("Wallet") : QStringLiteral("null")));
        // readWalletText has already set the error message and emitted changed(), so only the
        // running flag is left to reset.
        if (!read) {
            running = false;
            co_return;
        }
        // The request shares the parsed profile with the unlock screen; the wait ends when that
        // screen is left, with or without a result.
        const std::any result = co_await ui->push(std::make_shared<DecryptWalletPageRequest>(read));
        if (!self) {
            co_return;
        }
        // The pointer form of any_cast gives null for an empty or different result instead of
        // throwing, so leaving the screen is not treated as an error.
        const auto* unlocked = std::any_cast<std::shared_ptr<Wallet>>(&result);
        if (unlocked == nullptr || !*unlocked) {
            // Left the unlock screen without unlocking: the user may pick again.
            running = false;
            co_return;
        }
        if (!_onWalletDecrypted(*unlocked)) {
            // Thrown to reach the handler below, so a profile that could not be stored shows the
            // same message as an unreadable one.
            throw std::runtime_error("the profile could not be stored");
        }
        running = false;
        // Set before the pop, so that no new import can start while the screen goes away.
        closed = true;
        // The window may have gone while the unlock screen was open.
        if (Interaction* current = context_.ui) {
            current->pop(std::any(*unlocked));
        }
    } catch (const std::exception& exception) {
        // The exception may arrive after the controller is gone; then even the log tag, a member,
        // is out of reach.
        if (!self) {
            co_return;
        }
        Log::e(tag,
               QStringLiteral("_loadWalletFile error: ") + QString::fromUtf8(exception.what()));
        running = false;
        errorMessage = kWrongFile;
        Q_EMIT changed();
    }
}

std::shared_ptr<Wallet> ImportController::readWalletText(const QString& content) {
    // The old message and profile are dropped first, so a failed parse leaves no earlier profile
    // behind in the wallet field.
    errorMessage.reset();
    wallet.reset();
    // The content holds the encrypted keys; the log names its size only.
    Log::d(tag, QStringLiteral("fileContent: <%1 characters>").arg(content.size()));
    wallet = Wallet::fromYaml(content);
    if (!wallet) {
        errorMessage = kWrongFile;
    }
    Q_EMIT changed();
    return wallet;
}

bool ImportController::_onWalletDecrypted(std::shared_ptr<Wallet> unlocked) {
    MainController* main = context_.main;
    // A profile without its password bytes has not been unlocked and is turned away before it can
    // become current.
    if (main == nullptr || !unlocked || !unlocked->pwdBytes) {
        return false;
    }
    // The order matters: the profile has to be handed to the main controller before
    // onWalletChanged is called, and a refusal here skips that second step.
    if (!main->onWalletDecrypted(std::move(unlocked))) {
        return false;
    }
    return main->onWalletChanged();
}
