#pragma once
// The UI port: everything a controller needs from the screen, without
// touching widgets. The desktop window implements it with pages and dialogs,
// the command-line client with prompts, tests with a scripted fake.

#include "core/services/controller_registry.h"
#include "core/utils/result.h"

class BrowserWindow;

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <any>
#include <functional>
#include <memory>
#include <optional>

// A request to open a screen: a small typed struct per screen, derived from
// this base (for example DecryptWalletPageRequest{wallet}). The screen hands
// back a result when it closes.
struct PageRequest {
    virtual ~PageRequest() = default;
    // A stable name of the screen, for logs and fakes ("DecryptWalletPage").
    [[nodiscard]] virtual QString pageName() const = 0;
};

class Interaction {
public:
    virtual ~Interaction() = default;

    // The port of this run (desktop window, terminal, or a test's fake), as
    // the registry's context holds it; for where the program is assembled.
    [[nodiscard]] static Interaction* current() {
        return ControllerRegistry::instance().context().ui;
    }
    static void setCurrent(Interaction* port);

    // Opens the screen on top and resumes with what it handed back when it
    // closed (an empty std::any when it handed back nothing).
    virtual QCoro::Task<std::any> push(std::shared_ptr<PageRequest> request) = 0;
    // Closes the top screen, handing `result` to whoever pushed it.
    virtual void pop(std::any result = {}) = 0;
    // Replaces every open screen by a new home screen.
    virtual void replaceWithHome() = 0;
    // Closes the screens that lie on the home screen one by one, each as its
    // back button does, so that each may ask first (an unsent ballot does);
    // stops at a screen that stays open.
    virtual QCoro::Task<> backToHome();
    // Whether the home screen is what the user sees; true without screens.
    [[nodiscard]] virtual bool homeIsOnTop() const;
    // Replaces the top screen by another one (the pusher of the old one
    // receives what the new one hands back).
    virtual void replaceTop(std::shared_ptr<PageRequest> request) = 0;

    // Dialogs; each resumes when the user closed it.
    virtual QCoro::Task<> showInformation(QString title, QString text, QString button) = 0;
    // True for the confirming button.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString yes, QString no) = 0;
    virtual QCoro::Task<> showAlert(QString title, QString text) = 0;
    // An information dialog shown without waiting for the user.
    virtual void showInformationLater(QString title, QString text) = 0;

    // A short note at the bottom of the screen.
    virtual void showMessageBar(QString text) = 0;
    // A note at the bottom of the screen with a button that runs `action`.
    // It stays until the button is pressed, another note takes its place or
    // the home screen is shown again. Without screens: the text alone.
    virtual void showMessageBarWithButton(QString text, QString button,
                                          std::function<void()> action);
    virtual void copyToClipboard(QString text) = 0;
    // Opens the address with the platform's handler; fails with
    // "Could not launch " + url when the platform cannot.
    virtual Status openUrl(QString url) = 0;

    // File pickers; none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> pickFileToOpen(QString title,
                                                               QStringList suffixes) = 0;
    virtual QCoro::Task<std::optional<QString>> pickFileToSave(QString title,
                                                               QString suggestedName) = 0;

    // Shows the window and gives it the focus (desktop).
    virtual void bringToFront() = 0;

    // A new, not yet opened browser window for identity verification; none
    // where this front end has no such window.
    [[nodiscard]] virtual std::unique_ptr<BrowserWindow> newBrowserWindow();
};
