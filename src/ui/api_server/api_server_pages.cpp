// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/api_server/api_server_page.h"
#include "ui/shell/page_builders.h"

Page* buildPage(const ApiServerPageRequest& /*request*/) {
    return new ApiServerPage();
}
