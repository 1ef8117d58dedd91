#pragma once
// A screen of the window: its title bar and body, shown on the navigator's
// stack. Pages redraw from their controller; what they hand back when they
// close goes through the navigator (Interaction::pop).

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class MyAppBar;
class QVBoxLayout;

class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(QWidget* parent = nullptr);

    // Asked before the back button closes the page; false keeps it open.
    virtual QCoro::Task<bool> onWillPop();
    // The page is on top again: the page that covered it was closed.
    virtual void onShownAgain() {}

    // The title bar, whose back button the navigator shows on pushed pages.
    [[nodiscard]] MyAppBar* appBar() const { return appBar_; }

    // Where the focus goes when the page comes up: the control it is used
    // by first (setInitialFocus), else its first control below the title bar
    // in Tab order, else the first one of the title bar.
    void takeFocus();
    // Not a focus proxy: a page with one is a Tab stop of its own that sends
    // the focus back to the proxy, which traps Tab between it and the title bar.
    void setInitialFocus(QWidget* control) { initialFocus_ = control; }
    // For a page whose content came after it was shown: takes the focus
    // again unless the user has moved it since takeFocus() placed it.
    void takeFocusAfterLoading();

protected:
    // Runs once, after the page's first frame: where pages start the
    // requests that fill them, so that their busy cover is seen.
    virtual void onFirstFrame() {}
    void showEvent(QShowEvent* event) override;
    // Page Up/Down and Ctrl+Home/End that no control took scroll the body,
    // also while the focus is in the title bar or nowhere.
    void keyPressEvent(QKeyEvent* event) override;

    // What a page's title bar shows: the title, the actions at its trailing
    // edge and, on the start screen, the logo in place of the back button.
    struct TitleBar {
        QString title{};
        QList<QWidget*> actions{};
        bool isStartPage = false;
    };

    // The frame of a page, built once: a column without margins or spacing
    // with the title bar on top (the page's appBar()) and `body`, when given,
    // taking the height that is left. The column goes on `host`, the page
    // itself unless the page draws on a surface of its own; it is returned
    // for what a page puts below the body.
    QVBoxLayout* setUpFrame(const TitleBar& titleBar, QWidget* body, QWidget* host = nullptr);

    // For a page whose title bar comes with a view it shows.
    void setAppBar(MyAppBar* appBar) { appBar_ = appBar; }

private:
    [[nodiscard]] QWidget* _firstFocus();

    MyAppBar* appBar_ = nullptr;
    QPointer<QWidget> initialFocus_;
    // Where takeFocus() put the focus last.
    QPointer<QWidget> placedFocus_;
    bool shown_ = false;
};
