#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace penwick {

template <typename T = void> using Task = QCoro::Task<T>;

// Receives the failure of a task that nobody awaits. The app installs one that logs and reports;
// until then failures go to the Qt warning handler.
using UnhandledTaskErrorHandler = std::function<void(const QString& description)>;
void setUnhandledTaskErrorHandler(UnhandledTaskErrorHandler handler);
void reportUnhandledTaskError(std::exception_ptr error);

namespace detail {

// A coroutine that starts at once, owns its own frame and frees it when it ends.
struct DetachedCoroutine {
    struct promise_type {
        DetachedCoroutine get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { reportUnhandledTaskError(std::current_exception()); }
    };
};

template <typename F> DetachedCoroutine runDetached(F function) {
    // `function` lives in this frame, so a capturing lambda outlives its own coroutine.
    co_await function();
}

} // namespace detail

// Starts a new task on the calling thread that nobody waits for. `function` is a callable that
// returns a Task; it is kept alive until the task ends. A failure is reported, never thrown into
// the event loop.
template <typename F> void spawn(F function) {
    detail::runDetached(std::move(function));
}

} // namespace penwick
