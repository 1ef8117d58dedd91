#pragma once
// Result of an operation that can fail with a text the user or the log sees.
// Failures travel as values; nothing throws across module boundaries.

#include <QString>

#include <optional>
#include <utility>
#include <variant>

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}  // NOLINT(google-explicit-constructor)

    static Result failure(QString error) { return Result(Failure{std::move(error)}); }

    [[nodiscard]] bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<T>(state_); }
    T& value() & { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    // The error text; empty for a success.
    [[nodiscard]] QString error() const { return ok() ? QString() : std::get<Failure>(state_).text; }

    [[nodiscard]] std::optional<T> toOptional() && {
        if (!ok()) {
            return std::nullopt;
        }
        return std::get<T>(std::move(state_));
    }

private:
    struct Failure {
        QString text;
    };
    explicit Result(Failure failure) : state_(std::move(failure)) {}
    std::variant<T, Failure> state_;
};

// Success or failure without a value.
struct Done {};
using Status = Result<Done>;
inline Status success() { return Done{}; }
