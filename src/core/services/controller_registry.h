#pragma once
// Process-wide registry that holds one controller per type. Screens look their
// controller up by type; permanent entries live until the registry is reset,
// the others are released when the last screen that uses them lets go. It
// also keeps the program's context, which the controllers it makes are given.

#include "core/services/app_context.h"
#include "core/services/home_screen.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>

class ControllerRegistry {
public:
    static ControllerRegistry& instance();

    // The context handed to the controllers made for screens. Its main
    // controller is the registered MainController; its UI port is set by the
    // front end once it is up.
    [[nodiscard]] AppContext& context() { return context_; }

    // Registers `controller` under T (the registry owns it) and returns it.
    // A controller already registered under T is replaced.
    template <typename T>
    T* put(std::unique_ptr<T> controller, bool permanent = false) {
        T* raw = controller.get();
        Entry entry;
        entry.object.reset(controller.release());
        entry.permanent = permanent;
        entries_[std::type_index(typeid(T))] = std::move(entry);
        if constexpr (std::is_same_v<T, MainController>) {
            context_.main = raw;
        }
        if constexpr (std::is_base_of_v<HomeScreen, T>) {
            context_.home = raw;
        }
        return raw;
    }

    // Lists `controller` under T without taking it: its owner (a screen's
    // own lease) keeps it, and find<T> yields it while it lives and nothing
    // else was registered under T since. Replaces what is registered under T.
    template <typename T>
    void lend(T* controller) {
        Entry entry;
        entry.lent = controller;
        entries_[std::type_index(typeid(T))] = std::move(entry);
    }

    // Takes `controller` off the list when it is still what T yields.
    template <typename T>
    void takeBack(T* controller) {
        const auto it = entries_.find(std::type_index(typeid(T)));
        if (it != entries_.end() && !it->second.object &&
            it->second.lent.data() == static_cast<QObject*>(controller)) {
            entries_.erase(it);
        }
    }

    // The controller registered under T, or nullptr.
    template <typename T>
    [[nodiscard]] T* find() const {
        const auto it = entries_.find(std::type_index(typeid(T)));
        if (it == entries_.end()) {
            return nullptr;
        }
        const Entry& entry = it->second;
        return static_cast<T*>(entry.object ? entry.object.get() : entry.lent.data());
    }

    // One more screen uses the controller under T.
    template <typename T>
    void retain() {
        const auto it = entries_.find(std::type_index(typeid(T)));
        if (it != entries_.end()) {
            ++it->second.users;
        }
    }

    // A screen lets go of the controller under T; a non-permanent controller
    // is deleted when no screen uses it any more.
    template <typename T>
    void release() {
        releaseType(std::type_index(typeid(T)));
    }

    // Deletes a non-permanent controller under T at once.
    template <typename T>
    void remove() {
        const auto it = entries_.find(std::type_index(typeid(T)));
        if (it != entries_.end() && !it->second.permanent) {
            erase(it);
        }
    }

    // Drops every controller, permanent ones included (end of run, tests).
    void reset();

    // The end of a program after its event loop: drops every controller, ends
    // the requests still under way and their network managers, then deletes
    // what still waits for deleteLater, before the toolkit's and the TLS
    // library's global state is torn down under a thread that still runs.
    void endProgram();

private:
    struct Entry {
        std::unique_ptr<QObject> object;
        // A controller listed by lend, which another owner keeps.
        QPointer<QObject> lent;
        bool permanent = false;
        int users = 0;
    };
    using Entries = std::map<std::type_index, Entry>;

    void releaseType(std::type_index type);
    void erase(Entries::iterator it);

    Entries entries_;
    AppContext context_;
};
