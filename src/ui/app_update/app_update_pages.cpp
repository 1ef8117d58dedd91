// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/app_update/app_update_page.h"
#include "ui/shell/page_builders.h"

Page* buildPage(const AppUpdatePageRequest& /*request*/) {
    return new AppUpdatePage();
}
