// The screens of this family, as the window builds them from page requests.
#include "ui/shell/page_factory.h"

void registerVotingPages(PageFactory& factory) {
    (void)factory;
}
