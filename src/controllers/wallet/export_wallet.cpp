/*
 * Writes the stored text of the current profile to a path chosen in a save dialog. download()
 * collects text and file name first, then waits for the dialog, and only then writes through
 * writeFile. Problems before the dialog are only logged, while a failed write is also shown to the
 * user.
 */
#include "controllers/wallet/export_wallet.h"

#include "core/objects/wallet.h"
#include "core/services/interaction.h"
#include "core/services/main_controller.h"
#include "core/utils/constants.h"
#include "core/utils/log.h"
#include "core/utils/private_files.h"

#include <QDir>
#include <QStandardPaths>

namespace {

const QString kTag = QStringLiteral("ExportWallet");
const QString kSaveFileTag = QStringLiteral("SaveFile");

// Where the save dialog starts: the documents folder with the suggested name.
QString suggestedPath(const QString& name) {
    Log::d(kSaveFileTag, QStringLiteral("getFilePath: ") + name);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With no documents folder known, the bare file name is offered and the dialog decides where
    // it starts.
    return documents.isEmpty() ? name : QDir(documents).filePath(name);
}

}  // namespace

QString ExportWallet::fileName(const MainController* main) {
    return main == nullptr ? QString() : Constants::fileNameRegExp(main->walletFileName());
}

Status ExportWallet::writeFile(const QString& path, const QByteArray& content) {
    return PrivateFiles::writeAtomically(path, content);
}

QCoro::Task<bool> ExportWallet::download(const AppContext& context) {
    MainController* main = context.main;
    Interaction* ui = context.ui;
    // All of these are dereferenced below, so a missing one ends the export before any dialog
    // opens.
    if (main == nullptr || ui == nullptr || !main->wallet || !main->wallet->walletAccount) {
        Log::e(kTag, QStringLiteral("download(): no current profile"));
        co_return false;
    }
    const QString id = main->wallet->walletAccount->walledId();
    // The text comes from the store by id, not from the profile in memory, so a profile that was
    // never stored cannot be exported.
    const std::optional<QString> text = main->getYamlWallet(id);
    if (!text) {
        Log::e(kTag, QStringLiteral("download(): the profile is not stored"));
        co_return false;
    }
    Log::d(kTag, QStringLiteral("download()"));
    // Taken now: the profile text and name stay those of the moment of the
    // export, whatever happens while the dialog is open.
    const QByteArray content = text->toUtf8();
    const QString name = fileName(main);

    // Arguments built before the co_await: g++ 12 cannot keep literal
    // temporaries inside the awaited expression.
    const QString title = QStringLiteral("Benutzerprofil exportieren");
    const QString suggested = suggestedPath(name);
    const std::optional<QString> path = co_await ui->pickFileToSave(title, suggested);
    // The port may have changed or gone while the dialog was open, so the pointer from before the
    // wait must not be used again.
    ui = context.ui;
    if (!path || ui == nullptr) {
        Log::d(kSaveFileTag, QStringLiteral("save; cancelled"));
        // Cancelling counts as finished, hence true; false is kept for an export that failed.
        co_return true;
    }
    Log::d(kSaveFileTag, QStringLiteral("save; filePathLazy: ") + *path);
    if (const Status written = writeFile(*path, content); !written) {
        Log::e(kSaveFileTag,
               QStringLiteral("save; ") + *path + QStringLiteral(": ") + written.error());
        const QString alertTitle = QStringLiteral("Export fehlgeschlagen");
        const QString alertText = QStringLiteral("Die Datei konnte nicht gespeichert werden: ") +
                                  *path + QStringLiteral("\n\n") + written.error();
        // The alert is awaited, so the caller gets its false only after the user has dealt with
        // the message.
        co_await ui->showAlert(alertTitle, alertText);
        co_return false;
    }
    ui->showMessageBar(QStringLiteral("Die Datei wurde gespeichert in: ") + *path);
    co_return true;
}
