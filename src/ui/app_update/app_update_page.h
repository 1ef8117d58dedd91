#pragma once
// The "App Info" screen: package name, installed revision and program
// folder, the revision available on the update server with its download
// address, and a button that asks the update server again.

#include "controllers/app_update/app_update_controller.h"
#include "controllers/controller_lease.h"
#include "ui/shell/page.h"

class QLabel;
class ScrollBody;

class AppUpdatePage : public Page {
    Q_OBJECT
public:
    // Registers a new AppUpdateController; it is released with the page.
    explicit AppUpdatePage(QWidget* parent = nullptr);

    [[nodiscard]] AppUpdateController* controller() const { return controller_.get(); }
    // The value shown in the row with this title (its object name).
    [[nodiscard]] QLabel* valueLabel(const QString& rowTitle) const;

    // A value as shown: web and e-mail addresses become links (without
    // their scheme), everything else plain text; "Not set" when empty.
    [[nodiscard]] static QString linkedText(const QString& value);

protected:
    void onFirstFrame() override;

private:
    void _redraw();
    QLabel* _addRow(ScrollBody* body, const QString& title);

    ControllerLease<AppUpdateController> controller_{Lease::fresh};
    QLabel* packageName_ = nullptr;
    QLabel* installed_ = nullptr;
    QLabel* directory_ = nullptr;
    QLabel* available_ = nullptr;
    QLabel* url_ = nullptr;
};
