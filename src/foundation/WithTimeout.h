#pragma once

#include "foundation/CancellationToken.h"
#include "foundation/Error.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace penwick {

// Raised when an operation did not finish within its limit.
class TimeoutError : public Error {
public:
    explicit TimeoutError(double seconds);
    double seconds() const { return m_seconds; }
    // "Operation timed out after 30s." with the limit truncated toward zero.
    static QString describe(double seconds);

private:
    double m_seconds;
};

namespace detail {

// The outcome of a race between an operation, a timer and the caller's cancellation. The first
// to finish wins; whatever arrives later is dropped.
template <typename T> struct RaceState {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;

    bool finish(std::optional<Value> v, std::exception_ptr e) {
        if (done) {
            return false;
        }
        done = true;
        value = std::move(v);
        error = std::move(e);
        if (auto h = std::exchange(waiter, nullptr)) {
            h.resume();
        }
        return true;
    }
};

template <typename T> struct RaceAwaitable {
    std::shared_ptr<RaceState<T>> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    auto await_resume() {
        if (state->error) {
            std::rethrow_exception(state->error);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(*state->value);
        }
    }
};

template <typename F> auto invokeOperation(F& operation, const CancellationToken& token) {
    if constexpr (std::is_invocable_v<F&, CancellationToken>) {
        return operation(token);
    } else {
        return operation();
    }
}

template <typename F>
using OperationResult =
    typename decltype(invokeOperation(std::declval<F&>(), CancellationToken{}))::value_type;

// Runs the operation as its own task and reports its outcome to the race; `state` keeps the race
// alive for as long as the operation runs, even after the caller has moved on.
template <typename T, typename F>
void startRaceOperation(std::shared_ptr<RaceState<T>> state, F operation, CancellationToken token) {
    spawn([state = std::move(state), operation = std::move(operation),
           token = std::move(token)]() mutable -> Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await invokeOperation(operation, token);
                state->finish(std::monostate{}, nullptr);
            } else {
                auto value = co_await invokeOperation(operation, token);
                state->finish(std::move(value), nullptr);
            }
        } catch (...) {
            state->finish(std::nullopt, std::current_exception());
        }
    });
}

} // namespace detail

// Runs `operation` against a timer of `limitSeconds` on `scheduler`. Returns the operation's value
// or rethrows its own error; when the timer wins, throws TimeoutError at the deadline, cancels the
// token handed to the operation and drops whatever the operation yields later. When `token` is
// cancelled first, throws CancelledError. `operation` is a callable returning a Task, taking either
// nothing or the CancellationToken it should honour.
template <typename F>
Task<detail::OperationResult<F>> withTimeout(Scheduler& scheduler, double limitSeconds, F operation,
                                             CancellationToken token = {}) {
    using T = detail::OperationResult<F>;
    token.throwIfCancelled();
    auto state = std::make_shared<detail::RaceState<T>>();
    CancellationSource operationScope(token);

    const TimerId timer = scheduler.postAfter(seconds(limitSeconds), [state, limitSeconds] {
        state->finish(std::nullopt, std::make_exception_ptr(TimeoutError(limitSeconds)));
    });
    const auto callerCancel = token.onCancel([state, &scheduler] {
        scheduler.post(
            [state] { state->finish(std::nullopt, std::make_exception_ptr(CancelledError())); });
    });

    detail::startRaceOperation<T>(state, std::move(operation), operationScope.token());

    struct Cleanup {
        Scheduler& scheduler;
        TimerId timer;
        CancellationToken& token;
        std::uint64_t callback;
        CancellationSource& scope;
        ~Cleanup() {
            scheduler.cancel(timer);
            token.removeCallback(callback);
            scope.cancel(); // The loser, if still running, is told to stop.
        }
    } cleanup{scheduler, timer, token, callerCancel, operationScope};

    // A named awaitable: g++ 12 destroys a braced temporary awaited in place twice.
    detail::RaceAwaitable<T> outcome{state};
    if constexpr (std::is_void_v<T>) {
        co_await outcome;
    } else {
        auto value = co_await outcome;
        co_return value;
    }
}

// Resumes once `done()` holds (true), or after `limit` (false), asking each millisecond: for a
// condition another thread or process changes with no signal to wait on. `alive()` (when given)
// is asked first on each turn; false ends the wait at once, before `done` is asked again.
Task<bool> pollUntil(Scheduler& scheduler, std::function<bool()> done, Duration limit,
                     std::function<bool()> alive = {});

} // namespace penwick
