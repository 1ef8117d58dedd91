#pragma once
// Saves the current profile's stored text to a file the user picks; its
// secrets stay encrypted with the profile password.

#include "core/services/app_context.h"
#include "core/utils/result.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

class ExportWallet {
public:
    // The export of the home screen's menu entry; true when it finished
    // (saved, or the user cancelled the save dialog). `context` is the
    // program's, which outlives the dialog.
    static QCoro::Task<bool> download(const AppContext& context);

    // The file name offered for the current profile's export of `main`, safe
    // for any file system; empty without one.
    [[nodiscard]] static QString fileName(const MainController* main);
    // Replaces the file only once every byte is written, so that a failed
    // write leaves an older file of that name as it was; the new file is
    // readable by its owner alone, like the profile store it comes from.
    [[nodiscard]] static Status writeFile(const QString& path, const QByteArray& content);
};
