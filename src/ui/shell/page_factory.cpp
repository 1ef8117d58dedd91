/*
 * Fills one process-wide registry with a builder for each request type in ProgramPageRequests,
 * then picks the builder by the type of the request at hand. The list is expanded at compile time,
 * so each type in it needs a buildPage() that accepts it.
 */
#include "ui/shell/page_factory.h"

#include "controllers/page_requests.h"
#include "controllers/voting/voting_controller.h"
#include "ui/home/about_page.h"
#include "ui/shell/page.h"
#include "ui/shell/page_builders.h"
#include "ui/voting/voting_list_page.h"

#include <stdexcept>

namespace {

template <typename... Requests>
void addProgramPages(PageFactory& factory, PageRequestList<Requests...> /*all*/) {
    (factory.add<Requests>(
         [](const std::shared_ptr<Requests>& request) -> Page* { return buildPage(*request); }),
     ...);
}

}  // namespace

PageFactory& PageFactory::instance() {
    static PageFactory factory = [] {
        PageFactory all;
        addProgramPages(all, ProgramPageRequests{});
        return all;
    }();
    return factory;
}

Page* PageFactory::build(const std::shared_ptr<PageRequest>& request) const {
    const PageRequest& typed = *request;
    // The lookup wants the exact type: a request derived from a registered type is not found. The
    // request must not be null.
    const auto it = builders_.find(std::type_index(typeid(typed)));
    if (it == builders_.end()) {
        throw std::logic_error("no page for " + request->pageName().toStdString());
    }
    Page* page = it->second(request);
    // Tests and logs tell the screens apart by this name.
    page->setObjectName(request->pageName());
    return page;
}
