#pragma once
// A screen of the window: its title bar and body, shown on the navigator's
// stack. Pages redraw from their controller; what they hand back when they
// close goes through the navigator (Interaction::pop).

#include <QWidget>

#include <QCoro/QCoroTask>

class MyAppBar;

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

    // Pages call this once with the title bar they built.
    void setAppBar(MyAppBar* appBar) { appBar_ = appBar; }

private:
    MyAppBar* appBar_ = nullptr;
    bool shown_ = false;
};
