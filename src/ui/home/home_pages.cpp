// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/home/about_page.h"
#include "ui/home/index_error_page.h"
#include "ui/home/index_page.h"
#include "ui/shell/page_builders.h"

Page* buildPage(const IndexPageRequest& /*request*/) {
    return new IndexPage();
}

Page* buildPage(const IndexErrorPageRequest& request) {
    return new IndexErrorPage(request.message, request.cause);
}

Page* buildPage(const AboutPageRequest& /*request*/) {
    return new AboutPage();
}

Page* buildPage(const AboutDocumentPageRequest& request) {
    return new AboutDocumentPage(request.title, request.fileName);
}
