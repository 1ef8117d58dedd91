/*
 * Hands text to the system clipboard, and links to the desktop after checking their scheme against
 * a short list.
 */
#include "ui/widgets/platform_actions.h"

#include "core/utils/log.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

void PlatformActions::copyToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

bool PlatformActions::openUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const bool allowed = scheme == QStringLiteral("https") || scheme == QStringLiteral("http") ||
                         scheme == QStringLiteral("mailto");
    // A link without a scheme, such as "#part", is refused here too.
    if (!url.isValid() || !allowed) {
        // Logs at most 20 characters of the scheme and leaves the rest of the link out.
        Log::w(QStringLiteral("PlatformActions"),
               QStringLiteral("link not opened, scheme: ") + scheme.left(20));
        return false;
    }
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened) {
        Log::w(QStringLiteral("PlatformActions"), QStringLiteral("no handler for ") + url.scheme());
    }
    return opened;
}
