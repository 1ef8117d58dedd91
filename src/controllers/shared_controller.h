#pragma once
// The controller that the open pages of one kind share through the registry:
// the first page makes it, every page holds it while it lives, and it goes
// with the last page that held it.

#include "core/controller/controller_registry.h"

#include <memory>

class SharedController {
public:
    // The registered T (made and registered when there is none), held once more.
    template <typename T>
    [[nodiscard]] static T* retain() {
        ControllerRegistry& registry = ControllerRegistry::instance();
        T* controller = registry.find<T>();
        if (controller == nullptr) {
            controller = registry.put(std::make_unique<T>());
        }
        registry.retain<T>();
        return controller;
    }

    // Lets go of `held`, unless the registry has been cleared since (end of
    // run) or holds another T by now.
    template <typename T>
    static void release(const T* held) {
        ControllerRegistry& registry = ControllerRegistry::instance();
        if (held != nullptr && registry.find<T>() == held) {
            registry.release<T>();
        }
    }
};
