// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/app_update/app_update_page.h"
#include "ui/shell/page_factory.h"

void registerAppUpdatePages(PageFactory& factory) {
    factory.add<AppUpdatePageRequest>(
        QStringLiteral("AppUpdatePage"),
        [](const std::shared_ptr<AppUpdatePageRequest>&) { return new AppUpdatePage(); });
}
