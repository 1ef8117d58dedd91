/*
 * Gives a screen its frame, its place for the keyboard focus and its scrolling by keys. setUpFrame
 * records the title bar that the focus search later ranks behind the body's controls. takeFocus
 * remembers the control it chose, and takeFocusAfterLoading compares against it to tell whether
 * the user has moved on.
 */
#include "ui/shell/page.h"

#include "ui/widgets/my_app_bar.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

Page::Page(QWidget* parent) : QWidget(parent) {}

QCoro::Task<bool> Page::onWillPop() {
    co_return true;
}

void Page::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) {
        return;
    }
    shown_ = true;
    // The zero timer lets showEvent return to the event loop first. With the page as its context,
    // the call is dropped if the page is destroyed before then.
    QTimer::singleShot(0, this, [this] { onFirstFrame(); });
}

void Page::takeFocus() {
    placedFocus_ = _firstFocus();
    placedFocus_->setFocus(Qt::OtherFocusReason);
}

void Page::takeFocusAfterLoading() {
    // Once the layout has shown what was added just now.
    QTimer::singleShot(0, this, [this] {
        const QWidget* focus = QApplication::focusWidget();
        // No focus at all counts as untouched too.
        const bool untouched = focus == nullptr || focus == placedFocus_;
        if (isVisible() && untouched && _firstFocus() != focus) {
            takeFocus();
        }
    });
}

QWidget* Page::_firstFocus() {
    // isVisibleTo(this) asks about visibility within the page, so it also holds while the page
    // itself is hidden.
    if (initialFocus_ && initialFocus_->isEnabled() && initialFocus_->isVisibleTo(this)) {
        return initialFocus_;
    }
    QWidget* inTitleBar = nullptr;
    // The chain is a ring through the whole window, hence the isAncestorOf test and the end at the
    // page itself. With a back button followed by a list, the button is only kept as fallback and
    // the list is returned.
    for (QWidget* each = nextInFocusChain(); each != this; each = each->nextInFocusChain()) {
        const bool stop = isAncestorOf(each) && (each->focusPolicy() & Qt::TabFocus) != 0 &&
                          each->isEnabled() && each->isVisibleTo(this);
        if (!stop) {
            continue;
        }
        if (appBar_ == nullptr || !appBar_->isAncestorOf(each)) {
            return each;
        }
        if (inTitleBar == nullptr) {
            inTitleBar = each;
        }
    }
    // Never null: takeFocus uses the result unchecked.
    return inTitleBar != nullptr ? inTitleBar : this;
}

void Page::keyPressEvent(QKeyEvent* event) {
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    if (event->matches(QKeySequence::MoveToNextPage)) {
        action = QAbstractSlider::SliderPageStepAdd;
    } else if (event->matches(QKeySequence::MoveToPreviousPage)) {
        action = QAbstractSlider::SliderPageStepSub;
    } else if (event->matches(QKeySequence::MoveToStartOfDocument)) {
        action = QAbstractSlider::SliderToMinimum;
    } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
        action = QAbstractSlider::SliderToMaximum;
    }
    QAbstractScrollArea* body = nullptr;
    for (auto* area : findChildren<QAbstractScrollArea*>()) {
        // A maximum of 0 means the content fits, so such an area is passed over for one that can
        // scroll.
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0) {
            body = area;
            break;
        }
    }
    if (action == QAbstractSlider::SliderNoAction || body == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    body->verticalScrollBar()->triggerAction(action);
}

QVBoxLayout* Page::setUpFrame(const TitleBar& titleBar, QWidget* body, QWidget* host) {
    auto* bar = new MyAppBar(titleBar.title, titleBar.actions, titleBar.isStartPage);
    setAppBar(bar);
    // A widget holds one layout, so each host can be framed only once.
    auto* column = new QVBoxLayout(host != nullptr ? host : this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    if (body != nullptr) {
        column->addWidget(body, 1);
    }
    return column;
}
