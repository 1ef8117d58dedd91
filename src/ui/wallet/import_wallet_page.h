#pragma once
// The screen that reads an exported profile from a file, unlocks it on the
// unlock screen and hands it back to the screen that opened it.

#include "controllers/controller_lease.h"
#include "ui/shell/page.h"

class ImportController;
class QLabel;

class ImportWalletPage : public Page {
    Q_OBJECT
public:
    explicit ImportWalletPage(QWidget* parent = nullptr);
    ~ImportWalletPage() override;

    // Null once the controller is gone (the registry was reset).
    [[nodiscard]] ImportController* controller() const;

private:
    void _redraw();

    ControllerLease<ImportController> controller_;
    QLabel* error_ = nullptr;
};
