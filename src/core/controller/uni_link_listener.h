#pragma once
// Hands links that reach the program to the screens that act on them. On
// the desktop a launcher writes the link into the hand-over file "uniLink"
// in the data folder; the first running instance watches that file, reads
// the link and empties the file.

#include "core/controller/url_params.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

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
    // Reads the hand-over file; a link in it is delivered once and the file
    // emptied. An empty file delivers nothing; a missing one is an error.
    void handleDesktopUniLink();

    [[nodiscard]] static QString _uniLinkWatcherFilePath();

    // The launcher's side: writes `link` into the hand-over file as a whole
    // (a temporary file renamed over it), so that the running instance never
    // reads half a link. Makes the data folder when there is none yet.
    [[nodiscard]] static Status handOver(const QString& link);

private:
    void _watch();

    QFileSystemWatcher watcher_;
    QString filePath_;
};
