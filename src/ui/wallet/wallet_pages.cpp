// The screens of this family, as the window builds them from page requests.
#include "controllers/page_requests.h"
#include "ui/shell/page_factory.h"
#include "ui/wallet/create_wallet_page.h"
#include "ui/wallet/decrypt_wallet_page.h"
#include "ui/wallet/import_wallet_page.h"

void registerWalletPages(PageFactory& factory) {
    factory.add<CreateWalletPageRequest>(
        QStringLiteral("CreateWalletPage"),
        [](const std::shared_ptr<CreateWalletPageRequest>&) { return new CreateWalletPage(); });
    factory.add<DecryptWalletPageRequest>(
        QStringLiteral("DecryptWalletPage"),
        [](const std::shared_ptr<DecryptWalletPageRequest>& request) {
            return new DecryptWalletPage(request->wallet);
        });
    factory.add<ImportWalletPageRequest>(
        QStringLiteral("ImportWalletPage"),
        [](const std::shared_ptr<ImportWalletPageRequest>&) { return new ImportWalletPage(); });
}
