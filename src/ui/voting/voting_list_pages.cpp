// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/shell/page_factory.h"
#include "ui/voting/voting_list_page.h"
#include "ui/voting/voting_result_page.h"

void registerVotingListPages(PageFactory& factory) {
    factory.add<VotingListPageRequest>(QStringLiteral("VotingListPage"),
                                       [](const std::shared_ptr<VotingListPageRequest>& request) {
                                           return new VotingListPage(*request);
                                       });
    factory.add<VotingResultPageRequest>(
        QStringLiteral("VotingResultPage"),
        [](const std::shared_ptr<VotingResultPageRequest>& request) {
            return new VotingResultPage(*request);
        });
    factory.add<MarkdownViewPageRequest>(
        QStringLiteral("MarkdownView"),
        [](const std::shared_ptr<MarkdownViewPageRequest>& request) {
            return new MarkdownViewPage(*request);
        });
}
