#pragma once
// The home screen: a column of cards drawn from the home controller's state
// (welcome and profiles while no profile is unlocked; the code card, the
// user's events and, in extended mode, the server cards once one is), the
// function menu in the title bar, and the error bar. Every decision and
// action is the IndexController's; the page only redraws from it.

#include "controllers/controller_lease.h"
#include "ui/shell/page.h"

#include <QHash>

#include <memory>
#include <vector>

class ErrorMessageSnackBar;
class IndexController;
class LoaderBox;
class MainController;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ReadMoreText;
class ScrollBody;
class ShortCodeCard;
class Wallet;

class IndexPage : public Page {
    Q_OBJECT
public:
    // Creates the home controller and registers it for the whole run when
    // there is none yet; a later home screen shows the registered one's state.
    explicit IndexPage(QWidget* parent = nullptr);
    ~IndexPage() override;

    [[nodiscard]] IndexController* controller() const;
    [[nodiscard]] QToolButton* menuButton() const { return menuButton_; }
    // The function menu, filled afresh each time it opens.
    [[nodiscard]] QMenu* menu() const { return menu_; }
    [[nodiscard]] ErrorMessageSnackBar* errorBar() const { return errorBar_; }
    [[nodiscard]] ShortCodeCard* shortCodeCard() const { return codeCard_; }
    [[nodiscard]] LoaderBox* loaderBox() const { return loaderBox_; }

    // Opens the function menu under its button, without waiting for it.
    void openMenu();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Puts the focus on the code field once after a link filled it, when
    // the field is shown; Enter then confirms the code.
    void focusCodeFromLink();
    // Redraws coalesce: a tap may make the controller report several
    // changes, and the control that was tapped must outlive its handler.
    void scheduleRedraw();
    void redraw();
    void fillMenu();
    void replaceSection(QWidget*& section, QWidget* fresh);

    [[nodiscard]] QWidget* buildLocked(MainController* main);
    [[nodiscard]] QWidget* buildUnlocked(MainController* main);
    [[nodiscard]] QWidget* welcomeCard() const;
    [[nodiscard]] QWidget* welcomeBlock(const std::shared_ptr<Wallet>& latest) const;
    [[nodiscard]] QWidget* profileListCard(
        const std::vector<std::shared_ptr<Wallet>>& wallets) const;
    [[nodiscard]] QWidget* eventsCard();
    [[nodiscard]] QWidget* serverCards(MainController* main) const;
    [[nodiscard]] QWidget* updateCard() const;

    ControllerLease<IndexController> controller_;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* loading_ = nullptr;
    LoaderBox* loaderBox_ = nullptr;
    ScrollBody* body_ = nullptr;
    QWidget* before_ = nullptr;
    ShortCodeCard* codeCard_ = nullptr;
    QWidget* after_ = nullptr;
    ErrorMessageSnackBar* errorBar_ = nullptr;
    // The descriptions of the event rows by server and event, so that one
    // the user expanded stays expanded over redraws.
    QHash<QString, QPointer<ReadMoreText>> descriptions_;
    bool redrawPending_ = false;
};
