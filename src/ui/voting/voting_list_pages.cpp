// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/shell/page_builders.h"
#include "ui/voting/voting_list_page.h"
#include "ui/voting/voting_result_page.h"

Page* buildPage(const VotingListPageRequest& request) {
    return new VotingListPage(request);
}

Page* buildPage(const VotingResultPageRequest& request) {
    return new VotingResultPage(request);
}

Page* buildPage(const MarkdownViewPageRequest& request) {
    return new MarkdownViewPage(request);
}
