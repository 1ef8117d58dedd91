// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "controllers/voting/voting_controller.h"
#include "ui/shell/navigator.h"
#include "ui/shell/page_factory.h"
#include "ui/voting/vote_controls/vote_popup_page.h"
#include "ui/voting/voting_page.h"

void registerVotingPages(PageFactory& factory) {
    factory.add<VotingPageRequest>(
        QStringLiteral("VotingPage"),
        [](std::shared_ptr<VotingPageRequest> request) { return new VotingPage(*request); });
    factory.add<VotePopupPageRequest>(
        QStringLiteral("VotePopupPage"), [](std::shared_ptr<VotePopupPageRequest> request) {
            // The pop-up shows the screen it covers through its veil.
            QPixmap below;
            if (auto* navigator = dynamic_cast<Navigator*>(Interaction::current())) {
                if (Page* top = navigator->top()) {
                    below = top->grab();
                }
            }
            return new VotePopupPage(*request, below);
        });
}
