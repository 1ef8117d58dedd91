// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/event/event_list_page.h"
#include "ui/event/event_lot_page.h"
#include "ui/shell/page_builders.h"

Page* buildPage(const EventListPageRequest& request) {
    return new EventListPage(request.server);
}

Page* buildPage(const EventLotPageRequest& request) {
    return new EventLotPage(request.server, request.event);
}
