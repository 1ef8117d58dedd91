#pragma once
// Saves the current profile's stored text to a file the user picks; its
// secrets stay encrypted with the profile password.

#include <QCoro/QCoroTask>

class ExportWallet {
public:
    // The export of the home screen's menu entry; true when it finished
    // (saved, or the user cancelled the save dialog).
    static QCoro::Task<bool> download();
};
