#include "core/services/controller_registry.h"

#include "core/net/http_provider.h"
#include "core/services/main_controller.h"

#include <QCoreApplication>
#include <QEvent>

ControllerRegistry& ControllerRegistry::instance() {
    static ControllerRegistry registry;
    return registry;
}

void ControllerRegistry::releaseType(std::type_index type) {
    const auto it = entries_.find(type);
    if (it == entries_.end()) {
        return;
    }
    if (it->second.users > 0) {
        --it->second.users;
    }
    if (it->second.users == 0 && !it->second.permanent && it->second.object) {
        erase(it);
    }
}

void ControllerRegistry::erase(Entries::iterator it) {
    // Take the object out first: its destructor may look at the registry.
    std::unique_ptr<QObject> object = std::move(it->second.object);
    if (it->first == std::type_index(typeid(MainController))) {
        context_.main = nullptr;
    }
    if (context_.home != nullptr && dynamic_cast<HomeScreen*>(object.get()) == context_.home) {
        context_.home = nullptr;
    }
    entries_.erase(it);
    // deleteLater keeps a coroutine that still runs on it from touching freed
    // memory before it reaches its next guard.
    if (object) {
        object.release()->deleteLater();
    }
}

void ControllerRegistry::reset() {
    Entries old;
    old.swap(entries_);
    context_.main = nullptr;
    context_.home = nullptr;
    old.clear();
}

void ControllerRegistry::endProgram() {
    reset();
    // With the controllers gone, a coroutine that the end of its request
    // resumes finds its guard empty and returns quietly, while the toolkit
    // is still whole.
    HttpProvider::endAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
