#pragma once
// The verification screen: follows the automatic identity verification of
// its controller with one card at a time (open the window, in progress,
// finishing, done, failed, cancelled) and, where the platform has no browser
// window of its own, the embedded web view.

#include "controllers/controller_lease.h"
#include "controllers/server_user_manager/key_manager_page_controller.h"
#include "ui/shell/page.h"

#include <memory>

class ButtonSub;
class ErrorMessageSnackBar;
class LoaderBox;
class QWidget;

class KeyManagerPage : public Page {
    Q_OBJECT
public:
    // Registers a new KeyManagerPageController; it is released with the page.
    explicit KeyManagerPage(std::shared_ptr<ApiServer> server, QWidget* parent = nullptr);

    QCoro::Task<bool> onWillPop() override;

    [[nodiscard]] KeyManagerPageController* controller() const { return controller_.get(); }
    [[nodiscard]] LoaderBox* loaderBox() const { return loader_; }
    [[nodiscard]] ErrorMessageSnackBar* errorBar() const { return errorBar_; }
    // The object name of the card the info box shows; empty when it shows none.
    [[nodiscard]] QString shownInfo() const;
    // The texts of the visible buttons of the card shown, in order.
    [[nodiscard]] QStringList shownButtons() const;

protected:
    void onFirstFrame() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QWidget* _card(const QString& objectName, const QString& title,
                                 const QString& text, QWidget* buttons);
    [[nodiscard]] ButtonSub* _rowButton(const QString& objectName, const QString& text,
                                        std::function<void(KeyManagerPageController*)> action);
    [[nodiscard]] QWidget* _row(const QList<QWidget*>& buttons) const;
    [[nodiscard]] QWidget* _centred(const QString& objectName, const QString& text,
                                    std::function<void(KeyManagerPageController*)> action);
    void _redraw();
    void _fitWebView();

    ControllerLease<KeyManagerPageController> controller_{Lease::fresh};
    LoaderBox* loader_ = nullptr;
    ErrorMessageSnackBar* errorBar_ = nullptr;
    QList<QWidget*> cards_;
    ButtonSub* goButton_ = nullptr;
    QList<ButtonSub*> keyDataButtons_;
    QWidget* webView_ = nullptr;
};
