#pragma once
// Turns the controllers' page requests into pages of the window, by the
// request's type: every request type of the program has its builder (see
// page_builders.h), and a builder gets its request typed.

#include "core/services/interaction.h"

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <utility>

class Page;

class PageFactory {
public:
    using Builder = std::function<Page*(const std::shared_ptr<PageRequest>& request)>;

    // The factory of this run, with every page of the program registered.
    [[nodiscard]] static PageFactory& instance();

    // Registers the builder of requests of type T (tests: replaces it, or
    // adds a page of their own).
    template <typename T, typename Make>
    requires std::derived_from<T, PageRequest> &&
        std::convertible_to<std::invoke_result_t<Make&, std::shared_ptr<T>>, Page*> void
        add(Make make) {
        builders_[std::type_index(typeid(T))] =
            [make = std::move(make)](const std::shared_ptr<PageRequest>& request) -> Page* {
            // Found under the request's own type, so it is a T.
            return make(std::static_pointer_cast<T>(request));
        };
    }

    // A new page for `request`. A request type without a builder is a fault
    // of the program: it throws std::logic_error, which the pusher logs.
    [[nodiscard]] Page* build(const std::shared_ptr<PageRequest>& request) const;

private:
    std::map<std::type_index, Builder> builders_;
};
