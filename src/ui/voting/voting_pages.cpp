// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "controllers/voting/voting_controller.h"
#include "ui/shell/navigator.h"
#include "ui/shell/page_builders.h"
#include "ui/voting/vote_controls/vote_popup_page.h"
#include "ui/voting/voting_page.h"

Page* buildPage(const VotingPageRequest& request) {
    return new VotingPage(request);
}

Page* buildPage(const VotePopupPageRequest& request) {
    // The pop-up shows the screen it covers through its veil.
    QPixmap below;
    if (auto* navigator = dynamic_cast<Navigator*>(Interaction::current())) {
        if (Page* top = navigator->top()) {
            below = top->grab();
        }
    }
    return new VotePopupPage(request, below);
}
