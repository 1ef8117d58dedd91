// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/server_user_manager/key_manager_page.h"
#include "ui/server_user_manager/server_user_manager_page.h"
#include "ui/shell/page_factory.h"

void registerServerUserManagerPages(PageFactory& factory) {
    factory.add<ServerUserManagerPageRequest>(
        QStringLiteral("ServerUserManagerPage"),
        [](const std::shared_ptr<ServerUserManagerPageRequest>& request) {
            return new ServerUserManagerPage(request->server);
        });
    factory.add<KeyManagerPageRequest>(QStringLiteral("KeyManagerPage"),
                                       [](const std::shared_ptr<KeyManagerPageRequest>& request) {
                                           return new KeyManagerPage(request->server);
                                       });
}
