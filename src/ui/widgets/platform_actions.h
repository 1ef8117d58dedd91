#pragma once
// The two ways the screens reach outside the program: the clipboard and the
// platform's handler for links. Kept in one place so that every copy and
// every opened link goes the same way.

#include <QString>
#include <QUrl>

class PlatformActions {
public:
    static void copyToClipboard(const QString& text);
    // Opens web and mail addresses only: links come from texts written by
    // organisers and servers, and a "file:" or custom-scheme link could start
    // a program on this computer. False when refused or when the platform
    // has no handler.
    static bool openUrl(const QUrl& url);
};
