#pragma once
// A screen's hold on its controller: taken when the screen is built and let
// go when it dies, so that a registered controller lives as long as the
// screens that show it.

#include "core/controller/controller_registry.h"

#include <QPointer>

#include <memory>
#include <utility>

// How a lease comes by its controller.
enum class Lease {
    // The registered controller, made and registered when there is none:
    // every open screen of the kind shows the same state.
    shared,
    // A new controller in place of any registered one: each opening of the
    // screen (for a server, an event, a voting) starts from nothing. A screen
    // of the kind still open below loses its controller at once.
    fresh,
    // The registered controller, made and registered for the whole run when
    // there is none. Such a controller is never let go, so nothing is counted.
    permanent,
};

template <typename T>
class ControllerLease {
public:
    explicit ControllerLease(Lease kind = Lease::shared) {
        ControllerRegistry& registry = ControllerRegistry::instance();
        T* controller = kind == Lease::fresh ? nullptr : registry.find<T>();
        if (controller == nullptr) {
            controller = registry.put(std::make_unique<T>(), kind == Lease::permanent);
        }
        controller_ = controller;
        if (kind != Lease::permanent) {
            registry.retain<T>();
            counted_ = true;
        }
    }

    // A controller of the screen's own, outside the registry, that goes with
    // the lease: what another screen registered under T stays untouched.
    explicit ControllerLease(std::unique_ptr<T> own) : own_(std::move(own)) {
        controller_ = own_.get();
    }

    ControllerLease(const ControllerLease&) = delete;
    ControllerLease& operator=(const ControllerLease&) = delete;

    ControllerLease(ControllerLease&& other) noexcept
        : controller_(std::exchange(other.controller_, nullptr)),
          own_(std::move(other.own_)),
          counted_(std::exchange(other.counted_, false)) {}

    ControllerLease& operator=(ControllerLease&& other) noexcept {
        if (this != &other) {
            _letGo();
            controller_ = std::exchange(other.controller_, nullptr);
            own_ = std::move(other.own_);
            counted_ = std::exchange(other.counted_, false);
        }
        return *this;
    }

    ~ControllerLease() { _letGo(); }

    // Null once the controller is gone: the registry was reset, or a fresh
    // lease replaced it.
    [[nodiscard]] T* get() const { return controller_.data(); }
    T* operator->() const { return controller_.data(); }
    T& operator*() const { return *controller_; }
    explicit operator bool() const { return !controller_.isNull(); }

private:
    void _letGo() {
        ControllerRegistry& registry = ControllerRegistry::instance();
        // Only the controller this lease counted: the registry may have been
        // reset since (end of run) or hold another T by now.
        if (counted_ && controller_ && registry.find<T>() == controller_.data()) {
            registry.release<T>();
        }
        counted_ = false;
        controller_ = nullptr;
        own_.reset();
    }

    QPointer<T> controller_;
    std::unique_ptr<T> own_;
    bool counted_ = false;
};
