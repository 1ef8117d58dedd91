#include "ui/shell/page_factory.h"

#include "ui/shell/page.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/theme.h"

#include <QLabel>

namespace {

// The page of a screen that this version of the program does not have.
class MissingPage : public Page {
public:
    explicit MissingPage(const QString& pageName) {
        auto* text =
            new QLabel(QStringLiteral("Diese Ansicht gibt es in dieser Version noch nicht (%1).")
                           .arg(pageName));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setFont(Theme::font(Theme::bodySize + 2));
        setUpFrame({.title = QStringLiteral("Noch nicht verfügbar")}, new ScrollBody({text}));
    }
};

}  // namespace

PageFactory& PageFactory::instance() {
    static PageFactory factory = [] {
        PageFactory all;
        registerHomePages(all);
        registerWalletPages(all);
        registerApiServerPages(all);
        registerServerUserManagerPages(all);
        registerAppUpdatePages(all);
        registerEventPages(all);
        registerVotingListPages(all);
        registerVotingPages(all);
        return all;
    }();
    return factory;
}

void PageFactory::add(const QString& pageName, Builder builder) {
    builders_.insert(pageName, std::move(builder));
}

bool PageFactory::has(const QString& pageName) const {
    return builders_.contains(pageName);
}

Page* PageFactory::build(const std::shared_ptr<PageRequest>& request) const {
    const QString name = request->pageName();
    const auto it = builders_.constFind(name);
    Page* page = it == builders_.constEnd() ? new MissingPage(name) : (*it)(request);
    // Tests and logs tell the screens apart by this name.
    page->setObjectName(name);
    return page;
}
