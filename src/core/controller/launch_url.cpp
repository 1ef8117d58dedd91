/*
 * Passes the address to the current UI port, or builds the failure itself when there is none;
 * either failure is logged and still returned.
 */
#include "core/controller/launch_url.h"

#include "core/controller/interaction.h"
#include "core/utils/log.h"

Status launchURL(const QString& url) {
    Interaction* ui = Interaction::current();
    Status opened = ui != nullptr ? ui->openUrl(url)
                                  : Status::failure(QStringLiteral("Could not launch ") + url);
    if (!opened) {
        Log::w(QStringLiteral("launchURL"), opened.error());
    }
    return opened;
}
