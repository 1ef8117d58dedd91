// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/home/about_page.h"
#include "ui/home/index_error_page.h"
#include "ui/home/index_page.h"
#include "ui/shell/page_factory.h"

void registerHomePages(PageFactory& factory) {
    factory.add<IndexPageRequest>(
        QStringLiteral("IndexPage"),
        [](const std::shared_ptr<IndexPageRequest>&) { return new IndexPage(); });
    factory.add<IndexErrorPageRequest>(QStringLiteral("IndexErrorPage"),
                                       [](const std::shared_ptr<IndexErrorPageRequest>& request) {
                                           return new IndexErrorPage(request->message,
                                                                     request->cause);
                                       });
    factory.add<AboutPageRequest>(
        QStringLiteral("AboutPage"),
        [](const std::shared_ptr<AboutPageRequest>&) { return new AboutPage(); });
    factory.add<AboutDocumentPageRequest>(
        QStringLiteral("AboutDocumentPage"),
        [](const std::shared_ptr<AboutDocumentPageRequest>& request) {
            return new AboutDocumentPage(request->title, request->fileName);
        });
}
