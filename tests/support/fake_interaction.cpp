/*
 * Stands in for the user interface in tests: it records each call the program makes and answers
 * from values the test set beforehand, without showing anything. Page results, confirmations and
 * file choices come from queues, with a fallback once a queue is empty. Its coroutines finish at
 * once, except showInformation() while holdInformation is set, which waits for closeHeldDialog().
 * When made current, it replaces the global Interaction for its lifetime.
 */
#include "support/fake_interaction.h"

#include <QCoro/QCoroFuture>

FakeInteraction::FakeInteraction(bool makeCurrent) : madeCurrent_(makeCurrent) {
    if (makeCurrent) {
        previous_ = Interaction::current();
        Interaction::setCurrent(this);
    }
}

FakeInteraction::~FakeInteraction() {
    // Restores the earlier interaction only if this one is still current, so that one installed
    // later is not pushed out.
    if (madeCurrent_ && Interaction::current() == this) {
        Interaction::setCurrent(previous_);
    }
}

// Answers are queued per page name and used up in the order they were added, one for each push of
// that page.
void FakeInteraction::answerPush(const QString& pageName, std::any result) {
    pushAnswers_[pageName].push_back(std::move(result));
}

QStringList FakeInteraction::pushedNames() const {
    QStringList names;
    for (const auto& request : pushed) {
        names.append(request->pageName());
    }
    return names;
}

std::vector<FakeInteraction::Dialog> FakeInteraction::dialogsTitled(const QString& title) const {
    std::vector<Dialog> found;
    for (const Dialog& dialog : dialogs) {
        if (dialog.title == title) {
            found.push_back(dialog);
        }
    }
    return found;
}

// Clears records only. Queued answers, held dialogs, browser windows and browserCloseRequests
// stay, so a test can call this between two steps without losing its preparations.
void FakeInteraction::clearRecords() {
    pushed.clear();
    pops.clear();
    replacedTops.clear();
    homeReplacements = 0;
    dialogs.clear();
    messageBars.clear();
    clipboard.clear();
    openedUrls.clear();
    broughtToFront = 0;
}

QCoro::Task<std::any> FakeInteraction::push(std::shared_ptr<PageRequest> request) {
    pushed.push_back(request);
    // A queued answer for the page wins over onPush; with neither, the caller gets an empty
    // std::any.
    auto queued = pushAnswers_.find(request->pageName());
    if (queued != pushAnswers_.end() && !queued->second.empty()) {
        std::any answer = std::move(queued->second.front());
        queued->second.pop_front();
        co_return answer;
    }
    if (onPush) {
        co_return onPush(request);
    }
    co_return std::any();
}

void FakeInteraction::pop(std::any result) {
    pops.push_back(std::move(result));
}

void FakeInteraction::replaceWithHome() {
    ++homeReplacements;
}

void FakeInteraction::replaceTop(std::shared_ptr<PageRequest> request) {
    replacedTops.push_back(std::move(request));
}

QCoro::Task<> FakeInteraction::showInformation(QString title, QString text, QString button) {
    dialogs.push_back(
        {Dialog::Kind::information, std::move(title), std::move(text), std::move(button)});
    if (!holdInformation) {
        co_return;
    }
    // The promise is shared between this suspended coroutine and held_, and the caller goes on
    // only after closeHeldDialog() has finished it.
    auto open = std::make_shared<QPromise<void>>();
    open->start();
    held_.push_back(open);
    co_await open->future();
}

bool FakeInteraction::closeHeldDialog() {
    if (held_.empty()) {
        return false;
    }
    // Dialogs close oldest first. The local copy keeps the promise alive after it has left the
    // queue.
    const std::shared_ptr<QPromise<void>> open = held_.front();
    held_.pop_front();
    open->finish();
    return true;
}

QCoro::Task<bool> FakeInteraction::confirm(QString title, QString text, QString yes, QString no) {
    dialogs.push_back(
        {Dialog::Kind::confirm, std::move(title), std::move(text), yes + QLatin1Char('|') + no});
    // confirmDefault applies only when no answer is queued: with one queued false and a default of
    // true, the first question gets false and the second true.
    bool answer = confirmDefault;
    if (!confirmAnswers.empty()) {
        answer = confirmAnswers.front();
        confirmAnswers.pop_front();
    }
    co_return answer;
}

QCoro::Task<> FakeInteraction::showAlert(QString title, QString text) {
    dialogs.push_back({Dialog::Kind::alert, std::move(title), std::move(text), {}});
    co_return;
}

void FakeInteraction::showInformationLater(QString title, QString text) {
    dialogs.push_back({Dialog::Kind::informationLater, std::move(title), std::move(text), {}});
}

void FakeInteraction::showMessageBar(QString text) {
    messageBars.append(std::move(text));
}

void FakeInteraction::copyToClipboard(QString text) {
    clipboard.append(std::move(text));
}

Status FakeInteraction::openUrl(QString url) {
    // The address is recorded even when openUrlError makes the call fail, so tests can check the
    // attempt.
    openedUrls.append(url);
    if (openUrlError) {
        return Status::failure(*openUrlError);
    }
    return success();
}

// An empty path stands for a cancelled dialog, as does an empty list. With the answers "" and
// "/tmp/a", the first dialog is cancelled and the second returns /tmp/a. Opening and saving share
// this one queue.
std::optional<QString> FakeInteraction::_nextFile() {
    const QString path = fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

QCoro::Task<std::optional<QString>> FakeInteraction::pickFileToOpen(QString /*title*/,
                                                                    QStringList /*suffixes*/) {
    co_return _nextFile();
}

QCoro::Task<std::optional<QString>> FakeInteraction::pickFileToSave(QString /*title*/,
                                                                    QString /*suggestedName*/) {
    co_return _nextFile();
}

void FakeInteraction::bringToFront() {
    ++broughtToFront;
}

std::unique_ptr<BrowserWindow> FakeInteraction::newBrowserWindow() {
    auto window = std::make_unique<FakeBrowserWindow>();
    // The callback captures this, so the fake has to outlive any window the program may still
    // close.
    window->onCloseRequest = [this] { ++browserCloseRequests; };
    // The caller owns the window; the list is only given its address, so that the test can reach
    // it.
    browserWindows.emplace_back(window.get());
    return window;
}
