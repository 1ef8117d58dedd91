#pragma once
// Hands links that reach the program to the screens that act on them. On
// the desktop a second start of the program writes each link into a
// hand-over file of its own in the data folder ("uniLink-" and a stamp that
// sorts by time); an outside launcher may write the plain "uniLink" instead.
// The first running instance watches the folder and delivers every link
// once, oldest first, removing each file as it takes it.

#include "core/services/url_params.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class UniLinkListener : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(const UrlParams&)>;

    explicit UniLinkListener(QObject* parent = nullptr);

    // The last link received.
    UrlParams urlParams;
    // The registered listeners; a key registered again replaces its action.
    std::map<const void*, Action> listeners;

    // Watches the hand-over file and its folder and takes up a link that was
    // written before the start, once the event loop runs.
    void initListener();
    // Registers `action` under `key`; yields the last link received, so that
    // a listener registered late can act on it at once.
    UrlParams listenerAdd(Action action, const void* key);
    // Makes `params` the last link and hands it to every listener.
    void onChange(const UrlParams& params);
    // Takes every waiting hand-over file, oldest first: each is removed
    // before its link is delivered, so that a link arrives once. An empty
    // "uniLink" is left as it is (a launcher may be about to write it).
    void handleDesktopUniLink();

    // The launcher's side: writes `link` into a new hand-over file as a
    // whole (a temporary file renamed to its name), so that the running
    // instance never reads half a link and a second link does not replace a
    // first one not yet taken. Makes the data folder when there is none yet.
    [[nodiscard]] static Status handOver(const QString& link);
    // The hand-over files in `folder` that wait for the running instance.
    [[nodiscard]] static QStringList waitingFiles(const QString& folder);

private:
    [[nodiscard]] static QString _uniLinkWatcherFilePath();
    void _watch();
    // Renames a launcher's "uniLink" to a name of its own, so that a link
    // written meanwhile lands in a new file instead of being removed with it.
    void _takeOverLauncherFile();

    QFileSystemWatcher watcher_;
    QString filePath_;
};
