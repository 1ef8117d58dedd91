// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/shell/page_builders.h"
#include "ui/wallet/create_wallet_page.h"
#include "ui/wallet/decrypt_wallet_page.h"
#include "ui/wallet/import_wallet_page.h"

Page* buildPage(const CreateWalletPageRequest& /*request*/) {
    return new CreateWalletPage();
}

Page* buildPage(const DecryptWalletPageRequest& request) {
    return new DecryptWalletPage(request.wallet);
}

Page* buildPage(const ImportWalletPageRequest& /*request*/) {
    return new ImportWalletPage();
}
