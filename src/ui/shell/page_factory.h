#pragma once
// Turns the controllers' page requests into pages of the window. Each family
// of screens registers its builders once at start (registerAllPages); a
// request nobody builds yet opens a plain page that says so.

#include "core/controller/interaction.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class Page;

class PageFactory {
public:
    using Builder = std::function<Page*(const std::shared_ptr<PageRequest>& request)>;

    // The factory of this run, with every page of the program registered.
    [[nodiscard]] static PageFactory& instance();

    void add(const QString& pageName, Builder builder);
    // Registers a builder for requests of type T, which reach it typed.
    template <typename T, typename Make>
    void add(const QString& pageName, Make make) {
        add(pageName, [make](const std::shared_ptr<PageRequest>& request) -> Page* {
            return make(std::static_pointer_cast<T>(request));
        });
    }

    [[nodiscard]] bool has(const QString& pageName) const;
    // A new page for `request`; the "not there yet" page for unknown screens.
    [[nodiscard]] Page* build(const std::shared_ptr<PageRequest>& request) const;

private:
    QHash<QString, Builder> builders_;
};

// One registration function per family of screens (each in its folder).
void registerHomePages(PageFactory& factory);
void registerWalletPages(PageFactory& factory);
void registerApiServerPages(PageFactory& factory);
void registerServerUserManagerPages(PageFactory& factory);
void registerAppUpdatePages(PageFactory& factory);
void registerEventPages(PageFactory& factory);
void registerVotingListPages(PageFactory& factory);
void registerVotingPages(PageFactory& factory);
