#pragma once
// The window's stack of pages and the desktop's UI port: controllers push
// page requests and await what the page hands back; dialogs are window-modal
// message boxes awaited without a nested event loop; a message bar shows
// short notes at the bottom, some with a button. Alt+Left goes back like the back button; a page
// shown again gets back the focus it had when it was covered.

#include "core/services/interaction.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class FocusKeeper;
class Page;
class QDialog;
class QFileDialog;
class QFrame;
class QLabel;
class QPushButton;
class QStackedLayout;

// What a coroutine waits for from the window: a page's result once it is
// closed, or the end of a dialog.
class Completion : public QObject {
    Q_OBJECT
public:
    void complete(std::any value);
    // The window goes first: the waiter resumes at once and unwinds.
    void abandon();
    // Resumes once done; unwinds the caller if the completion was abandoned.
    static QCoro::Task<std::any> waitFor(std::shared_ptr<Completion> completion);

    std::any result;
    bool done = false;
    bool abandoned = false;

Q_SIGNALS:
    void finished();
};

class Navigator : public QWidget, public Interaction {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds messageBarDuration{4000};

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // Shows `page` as the only screen; the pages before it are closed.
    void setRoot(Page* page);
    [[nodiscard]] Page* top() const;
    [[nodiscard]] int depth() const { return static_cast<int>(entries_.size()); }
    // The dialog the user is asked in now, if any (the newest one).
    [[nodiscard]] QDialog* openDialog() const;
    [[nodiscard]] QString messageBarText() const;
    [[nodiscard]] bool messageBarVisible() const;
    // The message bar's button; hidden while the note has none.
    [[nodiscard]] QPushButton* messageBarButton() const { return messageButton_; }

    // The back button of the top page: closes it unless the page objects.
    QCoro::Task<> maybePop();

    QCoro::Task<std::any> push(std::shared_ptr<PageRequest> request) override;
    void pop(std::any result = {}) override;
    void replaceWithHome() override;
    QCoro::Task<> backToHome() override;
    [[nodiscard]] bool homeIsOnTop() const override;
    void replaceTop(std::shared_ptr<PageRequest> request) override;
    QCoro::Task<> showInformation(QString title, QString text, QString button) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString yes, QString no) override;
    QCoro::Task<> showAlert(QString title, QString text) override;
    void showInformationLater(QString title, QString text) override;
    void showMessageBar(QString text) override;
    void showMessageBarWithButton(QString text, QString button,
                                  std::function<void()> action) override;
    void copyToClipboard(QString text) override;
    Status openUrl(QString url) override;
    QCoro::Task<std::optional<QString>> pickFileToOpen(QString title,
                                                       QStringList suffixes) override;
    QCoro::Task<std::optional<QString>> pickFileToSave(QString title,
                                                       QString suggestedName) override;
    void bringToFront() override;
    // The trelvo-browser program, in its own process.
    [[nodiscard]] std::unique_ptr<BrowserWindow> newBrowserWindow() override;

Q_SIGNALS:
    // The top page changed (pushed, closed or replaced).
    void topChanged();
    // A dialog was opened (tests answer it through openDialog()).
    void dialogOpened();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QPointer<Page> page;
        std::shared_ptr<Completion> completion;
        // The control that had the focus when the next page covered this one.
        std::shared_ptr<FocusKeeper> focus{};
    };

    void _show(Page* page, std::shared_ptr<Completion> completion);
    void _discard(Page* page);
    void _showTop();
    void _placeMessageBar();
    void _showMessageBar(const QString& text);
    void _onMessageButton();
    QDialog* _messageBox(const QString& title, const QString& text);
    // Opens `dialog` and waits until it is finished.
    QCoro::Task<> _openAndWait(QDialog* dialog);
    // Shows the picker and yields the chosen file; none when cancelled.
    QCoro::Task<std::optional<QString>> _pickFile(QFileDialog* picker);

    QStackedLayout* stack_;
    std::vector<Entry> entries_;
    std::vector<QPointer<QDialog>> dialogs_;
    // What the awaited dialogs complete; the waiters own them.
    std::vector<std::weak_ptr<Completion>> dialogWaits_;
    QFrame* messageBar_;
    QLabel* messageText_;
    QPushButton* messageButton_;
    std::function<void()> messageAction_;
    QTimer messageBarTimer_;
};
