// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/server_user_manager/key_manager_page.h"
#include "ui/server_user_manager/server_user_manager_page.h"
#include "ui/shell/page_builders.h"

Page* buildPage(const ServerUserManagerPageRequest& request) {
    return new ServerUserManagerPage(request.server);
}

Page* buildPage(const KeyManagerPageRequest& request) {
    return new KeyManagerPage(request.server);
}
