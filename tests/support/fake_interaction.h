#pragma once
// A scripted UI port for tests of controllers: records every screen, dialog
// and message bar a controller asks for and answers at once from a script.

#include "core/services/interaction.h"
#include "support/fake_browser_window.h"

#include <QPointer>
#include <QPromise>

#include <QString>
#include <QStringList>

#include <any>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class FakeInteraction : public Interaction {
public:
    struct Dialog {
        enum class Kind { information, informationLater, confirm, alert };
        Kind kind = Kind::information;
        QString title;
        QString text;
        // The button of an information dialog, "yes|no" of a confirmation.
        QString buttons;
    };

    // Makes this the registered port (Interaction::current()) for its lifetime.
    explicit FakeInteraction(bool makeCurrent = true);
    ~FakeInteraction() override;
    FakeInteraction(const FakeInteraction&) = delete;
    FakeInteraction& operator=(const FakeInteraction&) = delete;

    // The script. push() hands back the next queued answer for the page's
    // name, else what onPush yields, else nothing.
    void answerPush(const QString& pageName, std::any result);
    std::function<std::any(const std::shared_ptr<PageRequest>&)> onPush;
    // confirm() takes the next queued answer, else confirmDefault.
    std::deque<bool> confirmAnswers;
    bool confirmDefault = false;
    // The file pickers take the next queued path; an empty one, or none
    // queued, is a cancelled picker.
    QStringList fileAnswers;
    // What openUrl yields; success unless set.
    std::optional<QString> openUrlError;
    // While set, an information dialog (showInformation) stays open until
    // closeHeldDialog(), so that a test sees what else opens meanwhile.
    bool holdInformation = false;
    // Closes the oldest information dialog held open; false when none is.
    bool closeHeldDialog();
    [[nodiscard]] std::size_t heldDialogs() const { return held_.size(); }

    // What was asked for, in order.
    std::vector<std::shared_ptr<PageRequest>> pushed;
    std::vector<std::any> pops;
    std::vector<std::shared_ptr<PageRequest>> replacedTops;
    int homeReplacements = 0;
    std::vector<Dialog> dialogs;
    QStringList messageBars;
    QStringList clipboard;
    QStringList openedUrls;
    int broughtToFront = 0;
    // Every browser window handed out (FakeBrowserWindow), while it lives.
    std::vector<QPointer<FakeBrowserWindow>> browserWindows;
    // How often the program closed one of them.
    int browserCloseRequests = 0;

    // The names of the pushed pages, in order.
    [[nodiscard]] QStringList pushedNames() const;
    // The pushed requests of one kind, in order.
    template <typename T>
    [[nodiscard]] std::vector<std::shared_ptr<T>> pushedOf() const {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& request : pushed) {
            if (auto typed = std::dynamic_pointer_cast<T>(request)) {
                found.push_back(std::move(typed));
            }
        }
        return found;
    }
    // The dialogs with this title.
    [[nodiscard]] std::vector<Dialog> dialogsTitled(const QString& title) const;
    // Forgets what was recorded; the script stays.
    void clearRecords();

    QCoro::Task<std::any> push(std::shared_ptr<PageRequest> request) override;
    void pop(std::any result) override;
    void replaceWithHome() override;
    void replaceTop(std::shared_ptr<PageRequest> request) override;
    QCoro::Task<> showInformation(QString title, QString text, QString button) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString yes, QString no) override;
    QCoro::Task<> showAlert(QString title, QString text) override;
    void showInformationLater(QString title, QString text) override;
    void showMessageBar(QString text) override;
    void copyToClipboard(QString text) override;
    Status openUrl(QString url) override;
    QCoro::Task<std::optional<QString>> pickFileToOpen(QString title,
                                                       QStringList suffixes) override;
    QCoro::Task<std::optional<QString>> pickFileToSave(QString title,
                                                       QString suggestedName) override;
    void bringToFront() override;
    [[nodiscard]] std::unique_ptr<BrowserWindow> newBrowserWindow() override;

private:
    std::optional<QString> _nextFile();

    std::map<QString, std::deque<std::any>> pushAnswers_;
    std::deque<std::shared_ptr<QPromise<void>>> held_;
    bool madeCurrent_ = false;
    Interaction* previous_ = nullptr;
};
