#include "ui/shell/navigator.h"

#include "controllers/page_requests.h"
#include "core/services/browser_window.h"
#include "core/utils/log.h"
#include "ui/shell/main_window.h"
#include "ui/shell/page.h"
#include "ui/shell/page_factory.h"
#include "ui/widgets/button_text.h"
#include "ui/widgets/focus_keeper.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/platform_actions.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <QCoro/QCoroSignal>

#include <utility>

namespace {

const QString tag = QStringLiteral("Navigator");

// Deletes an awaited dialog when the awaiting coroutine is done with it. The
// dialog must not delete itself on close: the coroutine reads its answer
// (the button, the file) after it was closed.
struct DeleteLater {
    QPointer<QDialog> dialog;
    ~DeleteLater() {
        if (dialog) {
            dialog->deleteLater();
        }
    }
};

// A window's title bar shortens a long title, so the box shows its title
// again as a heading that wraps. The heading goes in above the message, in
// the cell of the message box's own text.
void addHeading(QMessageBox* box, const QString& title) {
    auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (message == nullptr || box->layout() == nullptr) {
        return;
    }
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    delete box->layout()->replaceWidget(message, column);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(Theme::font(Theme::bodySize + 4, true));
    layout->addWidget(heading);
    layout->addWidget(message);
}

// Thrown into the coroutines that wait for a page or a dialog of a window that
// goes: they unwind (their locals are destroyed, none of their code runs on)
// instead of waiting for ever. Not a std::exception, so that no flow reports
// it as a failure.
struct WindowGone {};

}  // namespace

void Completion::complete(std::any value) {
    if (done) {
        return;
    }
    result = std::move(value);
    done = true;
    Q_EMIT finished();
}

void Completion::abandon() {
    if (done) {
        return;
    }
    done = true;
    abandoned = true;
    Q_EMIT finished();
    // The waiter resumes through a queued call: now, while the window exists.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

QCoro::Task<std::any> Completion::waitFor(std::shared_ptr<Completion> completion) {
    if (!completion->done) {
        co_await qCoro(completion.get(), &Completion::finished);
    }
    if (completion->abandoned) {
        throw WindowGone{};
    }
    co_return completion->result;
}

Navigator::Navigator(QWidget* parent)
    : QWidget(parent),
      stack_(new QStackedLayout(this)),
      messageBar_(new QFrame(this)),
      messageText_(new QLabel),
      messageButton_(new QPushButton) {
    stack_->setContentsMargins(0, 0, 0, 0);
    messageBar_->setObjectName(QStringLiteral("messageBar"));
    // A filled background (not a style sheet), so that the focus ring on
    // the button picks the colour that stands out from it.
    messageBar_->setAutoFillBackground(true);
    QPalette palette = messageBar_->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(Theme::snackBarBackground));
    messageBar_->setPalette(palette);
    messageText_->setWordWrap(true);
    messageText_->setTextFormat(Qt::PlainText);
    messageText_->setStyleSheet(QStringLiteral("color: white;"));
    messageText_->setFont(Theme::font(Theme::bodySize));
    messageText_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    messageButton_->setObjectName(QStringLiteral("messageBarButton"));
    messageButton_->setFlat(true);
    messageButton_->setCursor(Qt::PointingHandCursor);
    messageButton_->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; font-weight: bold; border: none; padding: 6px 12px; }"));
    messageButton_->hide();
    connect(messageButton_, &QPushButton::clicked, this, &Navigator::_onMessageButton);
    auto* row = new QHBoxLayout(messageBar_);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(messageText_, 1);
    row->addWidget(messageButton_, 0, Qt::AlignVCenter);
    messageBar_->hide();
    messageBarTimer_.setSingleShot(true);
    connect(&messageBarTimer_, &QTimer::timeout, messageBar_, &QWidget::hide);
    // A note that leads home has done its job once home is shown.
    connect(this, &Navigator::topChanged, this, [this] {
        if (messageAction_ && homeIsOnTop()) {
            messageAction_ = nullptr;
            messageBar_->hide();
        }
    });

    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] { maybePop(); });
}

Navigator::~Navigator() {
    if (Interaction::current() == this) {
        Interaction::setCurrent(nullptr);
    }
    // Whoever waits for a dialog or a page of this window would wait for
    // ever: they unwind, newest first.
    for (auto it = dialogWaits_.rbegin(); it != dialogWaits_.rend(); ++it) {
        if (const std::shared_ptr<Completion> wait = it->lock()) {
            wait->abandon();
        }
    }
    std::vector<Entry> open;
    open.swap(entries_);
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        it->completion->abandon();
    }
}

Page* Navigator::top() const {
    return entries_.empty() ? nullptr : entries_.back().page.data();
}

QDialog* Navigator::openDialog() const {
    for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it) {
        if (*it && (*it)->isVisible()) {
            return it->data();
        }
    }
    return nullptr;
}

QString Navigator::messageBarText() const {
    return messageText_->text();
}

bool Navigator::messageBarVisible() const {
    return messageBar_->isVisible();
}

void Navigator::setRoot(Page* page) {
    std::vector<Entry> old;
    old.swap(entries_);
    _show(page, std::make_shared<Completion>());
    // The pushers of the closed pages resume with nothing, newest first.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        _discard(it->page);
        it->completion->complete({});
    }
}

void Navigator::_show(Page* page, std::shared_ptr<Completion> completion) {
    const bool pushed = !entries_.empty();
    if (pushed && entries_.back().page) {
        // Not when the page only comes to light under a replaced one.
        auto keeper = std::make_shared<FocusKeeper>(entries_.back().page);
        if (keeper->isHoldingFocus()) {
            entries_.back().focus = std::move(keeper);
        }
    }
    entries_.push_back({page, std::move(completion)});
    stack_->addWidget(page);
    if (MyAppBar* bar = page->appBar(); bar != nullptr && !bar->isStartPage()) {
        bar->setBackButtonVisible(pushed);
        connect(bar, &MyAppBar::backRequested, this, [this, page] {
            if (page == top()) {
                maybePop();
            }
        });
    }
    _showTop();
}

void Navigator::_discard(Page* page) {
    if (page == nullptr) {
        return;
    }
    stack_->removeWidget(page);
    page->hide();
    page->deleteLater();
}

void Navigator::_showTop() {
    if (Page* page = top()) {
        // The stack would hand the focus of the page going away to the first
        // control of the new one (its back button) before the new page puts
        // it where it belongs: a stop that screen readers announce in passing.
        if (QWidget* focus = QApplication::focusWidget();
            focus != nullptr && isAncestorOf(focus) && !page->isAncestorOf(focus)) {
            focus->clearFocus();
        }
        stack_->setCurrentWidget(page);
        const std::shared_ptr<FocusKeeper>& before = entries_.back().focus;
        if (!before || !before->restore()) {
            page->takeFocus();
        }
    }
    Q_EMIT topChanged();
}

QCoro::Task<> Navigator::maybePop() {
    QPointer<Page> page = top();
    if (!page || entries_.size() < 2) {
        co_return;
    }
    const bool allowed = co_await page->onWillPop();
    // The page may have closed itself (or been replaced) while it asked.
    if (allowed && page && page == top()) {
        pop();
    }
}

QCoro::Task<std::any> Navigator::push(std::shared_ptr<PageRequest> request) {
    Log::d(tag, QStringLiteral("push ") + request->pageName());
    auto completion = std::make_shared<Completion>();
    _show(PageFactory::instance().build(request), completion);
    co_return co_await Completion::waitFor(std::move(completion));
}

void Navigator::pop(std::any result) {
    if (entries_.size() < 2) {
        Log::w(tag, QStringLiteral("pop on the start screen ignored"));
        return;
    }
    Entry closed = entries_.back();
    entries_.pop_back();
    _discard(closed.page);
    _showTop();
    if (Page* page = top()) {
        page->onShownAgain();
    }
    // Last: the pusher may open the next screen at once.
    closed.completion->complete(std::move(result));
}

void Navigator::replaceWithHome() {
    setRoot(PageFactory::instance().build(std::make_shared<IndexPageRequest>()));
}

QCoro::Task<> Navigator::backToHome() {
    QPointer<Navigator> self(this);
    // At most one step per screen open now: a screen's pusher may open the
    // next screen as soon as it has closed.
    for (std::size_t steps = entries_.empty() ? 0 : entries_.size() - 1; steps > 0; --steps) {
        QPointer<Page> page = top();
        co_await maybePop();
        if (!self || top() == page || self->homeIsOnTop()) {
            co_return;
        }
    }
}

bool Navigator::homeIsOnTop() const {
    return entries_.size() <= 1;
}

void Navigator::replaceTop(std::shared_ptr<PageRequest> request) {
    if (entries_.empty()) {
        setRoot(PageFactory::instance().build(request));
        return;
    }
    Entry replaced = entries_.back();
    entries_.pop_back();
    // The new page answers the pusher of the old one.
    _show(PageFactory::instance().build(request), replaced.completion);
    _discard(replaced.page);
}

QDialog* Navigator::_messageBox(const QString& title, const QString& text) {
    // A dialog without a title of its own is named after the program in the
    // window list and by screen readers.
    const QString windowTitle = title.isEmpty() ? QString::fromLatin1(MainWindow::title) : title;
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, windowTitle, text, QMessageBox::NoButton, window());
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    activateOwnerOnClose(box);
    if (!title.isEmpty()) {
        addHeading(box, title);
    }
    dialogs_.emplace_back(box);
    return box;
}

QCoro::Task<> Navigator::_openAndWait(QDialog* dialog) {
    auto completion = std::make_shared<Completion>();
    connect(dialog, &QDialog::finished, completion.get(),
            [done = completion.get()] { done->complete({}); });
    std::erase_if(dialogWaits_, [](const auto& wait) { return wait.expired(); });
    dialogWaits_.push_back(completion);
    dialog->open();
    Q_EMIT dialogOpened();
    co_await Completion::waitFor(std::move(completion));
}

QCoro::Task<> Navigator::showInformation(QString title, QString text, QString button) {
    QPointer<QDialog> box = _messageBox(title, text);
    const DeleteLater cleanUp{box};
    static_cast<QMessageBox*>(box.data())->addButton(buttonText(button), QMessageBox::AcceptRole);
    co_await _openAndWait(box);
}

QCoro::Task<bool> Navigator::confirm(QString title, QString text, QString yes, QString no) {
    auto* box = static_cast<QMessageBox*>(_messageBox(title, text));
    QPointer<QAbstractButton> yesButton = box->addButton(buttonText(yes), QMessageBox::AcceptRole);
    box->addButton(buttonText(no), QMessageBox::RejectRole);
    QPointer<QDialog> dialog = box;
    const DeleteLater cleanUp{dialog};
    co_await _openAndWait(box);
    co_return dialog&& yesButton&& static_cast<QMessageBox*>(dialog.data())->clickedButton() ==
        yesButton;
}

QCoro::Task<> Navigator::showAlert(QString title, QString text) {
    QPointer<QDialog> box = _messageBox(title, text);
    const DeleteLater cleanUp{box};
    static_cast<QMessageBox*>(box.data())->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    co_await _openAndWait(box);
}

void Navigator::showInformationLater(QString title, QString text) {
    auto* box = static_cast<QMessageBox*>(_messageBox(title, text));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->open();
    Q_EMIT dialogOpened();
}

void Navigator::showMessageBar(QString text) {
    messageAction_ = nullptr;
    messageButton_->hide();
    _showMessageBar(text);
    messageBarTimer_.start(messageBarDuration);
}

void Navigator::showMessageBarWithButton(QString text, QString button,
                                         std::function<void()> action) {
    messageAction_ = std::move(action);
    messageButton_->setText(button);
    messageButton_->show();
    messageBarTimer_.stop();
    _showMessageBar(text);
}

void Navigator::_showMessageBar(const QString& text) {
    messageText_->setText(text);
    _placeMessageBar();
    messageBar_->show();
    messageBar_->raise();
}

void Navigator::_onMessageButton() {
    messageBar_->hide();
    // Taken first: the action may show the next note.
    const std::function<void()> action = std::exchange(messageAction_, nullptr);
    if (action) {
        action();
    }
}

void Navigator::_placeMessageBar() {
    messageBar_->ensurePolished();
    messageBar_->layout()->activate();
    const int height = messageBar_->hasHeightForWidth() ? messageBar_->heightForWidth(width())
                                                        : messageBar_->sizeHint().height();
    messageBar_->setGeometry(0, this->height() - height, width(), height);
}

void Navigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _placeMessageBar();
}

void Navigator::copyToClipboard(QString text) {
    PlatformActions::copyToClipboard(text);
}

Status Navigator::openUrl(QString url) {
    if (!PlatformActions::openUrl(QUrl(url))) {
        return Status::failure(QStringLiteral("Could not launch ") + url);
    }
    return success();
}

QCoro::Task<std::optional<QString>> Navigator::pickFileToOpen(QString title, QStringList suffixes) {
    QStringList patterns;
    for (const QString& suffix : suffixes) {
        patterns << QStringLiteral("*.") + suffix;
    }
    auto* picker = new QFileDialog(window(), title);
    picker->setFileMode(QFileDialog::ExistingFile);
    picker->setAcceptMode(QFileDialog::AcceptOpen);
    if (!patterns.isEmpty()) {
        picker->setNameFilter(patterns.join(u' '));
    }
    co_return co_await _pickFile(picker);
}

QCoro::Task<std::optional<QString>> Navigator::pickFileToSave(QString title,
                                                              QString suggestedName) {
    auto* picker = new QFileDialog(window(), title);
    picker->setAcceptMode(QFileDialog::AcceptSave);
    picker->selectFile(suggestedName);
    co_return co_await _pickFile(picker);
}

QCoro::Task<std::optional<QString>> Navigator::_pickFile(QFileDialog* picker) {
    QPointer<QFileDialog> dialog = picker;
    const DeleteLater cleanUp{QPointer<QDialog>(picker)};
    dialogs_.emplace_back(picker);
    activateOwnerOnClose(picker);
    co_await _openAndWait(picker);
    if (!dialog || dialog->result() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        co_return std::nullopt;
    }
    co_return dialog->selectedFiles().constFirst();
}

void Navigator::bringToFront() {
    QWidget* win = window();
    if (win->isMinimized()) {
        win->showNormal();
    }
    win->show();
    win->raise();
    win->activateWindow();
}

std::unique_ptr<BrowserWindow> Navigator::newBrowserWindow() {
    return std::make_unique<BrowserWindowProcess>();
}
