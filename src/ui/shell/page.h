#pragma once
// A screen of the window: its title bar and body, shown on the navigator's
// stack. Pages redraw from their controller; what they hand back when they
// close goes through the navigator (Interaction::pop).

#include <QList>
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

protected:
    // Runs once, after the page's first frame: where pages start the
    // requests that fill them, so that their busy cover is seen.
    virtual void onFirstFrame() {}
    void showEvent(QShowEvent* event) override;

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
    MyAppBar* appBar_ = nullptr;
    bool shown_ = false;
};
