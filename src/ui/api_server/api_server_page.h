#pragma once
// The server selection screen: one card listing the profile's servers and
// the offered ones, each item a tap target that connects to that server;
// the busy cover while the list is made or a server is asked.

#include "controllers/api_server/api_server_controller.h"
#include "controllers/controller_lease.h"
#include "ui/shell/page.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <vector>

class ErrorMessageSnackBar;
class LoaderBox;
class QLabel;
class QVBoxLayout;

// One server in the list: a link symbol, the title (host, for the profile's
// servers also its accounts), the community text under it; a tap (or Space
// or Enter) runs the action.
class ServerListTile : public QFrame {
    Q_OBJECT
public:
    ServerListTile(const QString& title, const QString& subtitle, std::function<void()> onTap,
                   QWidget* parent = nullptr);

    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    [[nodiscard]] QLabel* subtitleLabel() const { return subtitle_; }
    // Runs the tap action, as a click does (assistive tools press through it).
    void tap();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> onTap_;
    QLabel* title_;
    QLabel* subtitle_;
    bool pressed_ = false;
};

class ApiServerPage : public Page {
    Q_OBJECT
public:
    // Registers a new ApiServerController; it is released with the page.
    explicit ApiServerPage(QWidget* parent = nullptr);

    QCoro::Task<bool> onWillPop() override;

    [[nodiscard]] ApiServerController* controller() const { return controller_.get(); }
    // The list items, in display order.
    [[nodiscard]] QList<ServerListTile*> tiles() const;
    [[nodiscard]] LoaderBox* loaderBox() const { return loader_; }
    [[nodiscard]] ErrorMessageSnackBar* errorBar() const { return errorBar_; }

protected:
    void onFirstFrame() override;

private:
    void _redraw();
    void _rebuildList();

    ControllerLease<ApiServerController> controller_{Lease::fresh};
    LoaderBox* loader_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    ErrorMessageSnackBar* errorBar_ = nullptr;
    // What the list shows now, to rebuild it only when that changes.
    std::vector<std::shared_ptr<ApiServer>> shownServers_;
    QStringList shownTitles_;
};
