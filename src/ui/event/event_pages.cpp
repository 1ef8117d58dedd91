// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/event/event_list_page.h"
#include "ui/event/event_lot_page.h"
#include "ui/shell/page_factory.h"

void registerEventPages(PageFactory& factory) {
    factory.add<EventListPageRequest>(
        QStringLiteral("EventListPage"),
        [](const std::shared_ptr<EventListPageRequest>& request) -> Page* {
            return new EventListPage(request->server);
        });
    factory.add<EventLotPageRequest>(
        QStringLiteral("EventLotPage"),
        [](const std::shared_ptr<EventLotPageRequest>& request) -> Page* {
            return new EventLotPage(request->server, request->event);
        });
}
