// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/api_server/api_server_page.h"
#include "ui/shell/page_factory.h"

void registerApiServerPages(PageFactory& factory) {
    factory.add<ApiServerPageRequest>(
        QStringLiteral("ApiServerPage"),
        [](const std::shared_ptr<ApiServerPageRequest>&) { return new ApiServerPage(); });
}
