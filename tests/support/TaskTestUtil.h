#pragma once

// Runs a task eagerly and records how it ended, so a test can drive time with VirtualScheduler and
// then look at the outcome without an event loop.

#include "foundation/Error.h"
#include "foundation/Task.h"

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace penwick::test {

template <typename T> struct TaskOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool finished = false;
    std::optional<Value> value;
    std::exception_ptr error;

    template <typename E> bool failedWith() const {
        if (!error) {
            return false;
        }
        try {
            std::rethrow_exception(error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    template <typename E> std::optional<E> errorAs() const {
        if (!error) {
            return std::nullopt;
        }
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace detail {
template <typename T>
penwick::detail::DetachedCoroutine drive(Task<T> task, std::shared_ptr<TaskOutcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value = std::monostate{};
        } else {
            out->value = co_await task;
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
}
} // namespace detail

// Starts `task` (already running eagerly) and returns the shared record of its outcome.
template <typename T> std::shared_ptr<TaskOutcome<T>> start(Task<T> task) {
    auto out = std::make_shared<TaskOutcome<T>>();
    detail::drive<T>(std::move(task), out);
    return out;
}

} // namespace penwick::test
