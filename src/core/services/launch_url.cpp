/*
 * Passes an address to the UI port, treats a missing port as a failure, and logs a failure before
 * returning it.
 */
#include "core/services/launch_url.h"

#include "core/services/interaction.h"
#include "core/utils/log.h"

Status launchURL(Interaction* ui, const QString& url) {
    Status opened = ui != nullptr ? ui->openUrl(url)
                                  : Status::failure(QStringLiteral("Could not launch ") + url);
    if (!opened) {
        Log::w(QStringLiteral("launchURL"), opened.error());
    }
    return opened;
}
