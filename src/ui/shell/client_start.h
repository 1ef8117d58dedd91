#pragma once
// How the desktop client starts: a link from the command line handed to the
// running instance, or to this one's start; then the main controller on the
// data folder, the home screen's controller with the real update check and
// the handed-over links, the life-cycle log, and the window.

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class MainWindow;

class ClientStart {
public:
    // The link among the program's arguments (the toolkit has taken its own
    // options out): the first argument that is not an option. The desktop
    // passes a "trelvo://open?c=…" link that way; a bare short code works too.
    [[nodiscard]] static std::optional<QString> linkArgument(const QStringList& arguments);

    enum class Launch {
        start,       // this instance starts and takes the link up itself
        handedOver,  // the running instance has the link; this one ends
        waiting,     // trelvo-cli holds the profiles: the link waits for a window
        failed,      // the link was unreadable or could not be written
    };
    // Exit statuses of a start with a link that ends at once.
    static constexpr int kExitHandedOver = 0;
    static constexpr int kExitFailed = 2;
    static constexpr int kExitWaiting = 3;
    // What the user is told when the link waits for a window.
    [[nodiscard]] static QString waitingText();

    // Writes the link into a hand-over file. When a window runs (it holds
    // the profile store) it picks the link up from there and this run has
    // done its job; when trelvo-cli holds the store the link waits for the
    // next window; otherwise this instance's start picks it up.
    [[nodiscard]] static Launch handOverLink(const QString& link);

    // The start-up, ending with the window shown in `*window`.
    static QCoro::Task<> run(std::unique_ptr<MainWindow>* window);
};
