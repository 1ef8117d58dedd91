#pragma once
// Coroutines that work for a QObject (a controller, a page), which may be
// deleted while they wait. The step that waits takes no `this` and hands back
// what it fetched; the step that applies it runs on the owner, and only while
// the owner lives: nothing resumes on a deleted owner. Whatever either step
// throws is logged under the caller's tag, not lost with a task nobody awaits.

#include "core/utils/log.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <concepts>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace owned_task_detail {

template <typename T>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<QCoro::Task<T>> : std::true_type {};

inline void logFailure(const QString& tag, const std::exception& exception) {
    Log::e(tag, QString::fromUtf8(exception.what()));
}

// Runs `apply` on `owner` (a member function or a callable taking the
// owner first) with the fetched value, if any; an apply step that is itself
// a coroutine is awaited, so that a flow of several steps ends as one task.
template <typename Owner, typename Apply, typename... Value>
QCoro::Task<> applyOn(Owner* owner, Apply& apply, Value&&... value) {
    using Result = std::invoke_result_t<Apply&, Owner*, Value&&...>;
    if constexpr (IsTask<Result>::value) {
        co_await std::invoke(apply, owner, std::forward<Value>(value)...);
    } else {
        std::invoke(apply, owner, std::forward<Value>(value)...);
    }
}

}  // namespace owned_task_detail

// Awaits `fetch`, then runs `apply(owner, result)` if `owner` still lives.
// The returned task may be awaited (it ends when apply did, or at once when
// the owner is gone) or dropped: it runs on either way.
template <typename Owner, typename T, typename Apply>
requires std::derived_from<Owner, QObject> QCoro::Task<> forOwner(Owner* owner, QString tag,
                                                                  QCoro::Task<T> fetch,
                                                                  Apply apply) {
    const QPointer<Owner> alive(owner);
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(fetch);
            if (alive) {
                co_await owned_task_detail::applyOn(alive.data(), apply);
            }
        } else {
            T value = co_await std::move(fetch);
            if (alive) {
                co_await owned_task_detail::applyOn(alive.data(), apply, std::move(value));
            }
        }
    } catch (const std::exception& exception) {
        owned_task_detail::logFailure(tag, exception);
    }
}

// A task that is done at once: what a flow hands back when it has nothing to
// wait for.
inline QCoro::Task<> finishedTask() {
    co_return;
}

// Starts `task` for `owner` without waiting for it (from a click, a timer, a
// constructor): its exceptions are logged under `tag`, and it takes nothing
// from the owner once it is gone.
template <typename Owner, typename T>
requires std::derived_from<Owner, QObject>
void startFor(Owner* owner, QString tag, QCoro::Task<T> task) {
    (void)forOwner(owner, std::move(tag), std::move(task), [](Owner*, auto&&...) {});
}
