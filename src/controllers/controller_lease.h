#pragma once
// A screen's hold on its controller: taken when the screen is built and let
// go when it dies, so that a registered controller lives as long as the
// screens that show it.

#include "core/services/controller_registry.h"

#include <QPointer>

#include <memory>
#include <type_traits>
#include <utility>

// How a lease comes by its controller.
enum class Lease {
    // The registered controller, made and registered when there is none:
    // every open screen of the kind shows the same state.
    shared,
    // A new controller of the lease's own, listed in the registry in place of
    // any registered one: each opening of the screen (for a server, an event,
    // a voting) starts from nothing, and a screen of the kind still open below
    // keeps its own controller.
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
        if (kind == Lease::fresh) {
            own_ = make(registry.context());
            controller_ = own_.get();
            registry.lend(own_.get());
            lent_ = true;
            return;
        }
        T* controller = registry.find<T>();
        if (controller == nullptr) {
            controller = registry.put(make(registry.context()), kind == Lease::permanent);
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

    // A new T given `context` when it takes one.
    [[nodiscard]] static std::unique_ptr<T> make(const AppContext& context) {
        if constexpr (std::is_constructible_v<T, const AppContext&>) {
            return std::make_unique<T>(context);
        } else {
            return std::make_unique<T>();
        }
    }

    ControllerLease(const ControllerLease&) = delete;
    ControllerLease& operator=(const ControllerLease&) = delete;

    ControllerLease(ControllerLease&& other) noexcept
        : controller_(std::exchange(other.controller_, nullptr)),
          own_(std::move(other.own_)),
          counted_(std::exchange(other.counted_, false)),
          lent_(std::exchange(other.lent_, false)) {}

    ControllerLease& operator=(ControllerLease&& other) noexcept {
        if (this != &other) {
            _letGo();
            controller_ = std::exchange(other.controller_, nullptr);
            own_ = std::move(other.own_);
            counted_ = std::exchange(other.counted_, false);
            lent_ = std::exchange(other.lent_, false);
        }
        return *this;
    }

    ~ControllerLease() { _letGo(); }

    // Null once a registered controller is gone (the registry was reset);
    // a controller of the lease's own lives as long as the lease.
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
        if (lent_ && own_) {
            registry.takeBack(own_.get());
            // As the registry lets its controllers go: a coroutine that still
            // runs on it reaches its guard before the memory is freed.
            own_.release()->deleteLater();
        }
        lent_ = false;
        own_.reset();
    }

    QPointer<T> controller_;
    std::unique_ptr<T> own_;
    bool counted_ = false;
    // own_ is listed in the registry (a fresh lease).
    bool lent_ = false;
};
