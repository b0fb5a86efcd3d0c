#pragma once

#include "foundation/CancellationToken.h"

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace penwick {

using Duration = std::chrono::nanoseconds;
using MonoTime = std::chrono::steady_clock::time_point;

inline constexpr Duration seconds(double value) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

using TimerId = std::uint64_t;

// Where time and deferred work come from. The app runs one on the Qt event loop over a monotonic
// clock; tests use VirtualScheduler, whose time only moves when told to. Callbacks always run on
// the scheduler's thread (the main thread in the app), in due order.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    virtual MonoTime now() const = 0;

    // Runs `callback` soon, after the current callback returns. Safe from any thread.
    virtual TimerId post(std::function<void()> callback) = 0;

    // Runs `callback` once `delay` has passed. Safe from any thread.
    virtual TimerId postAfter(Duration delay, std::function<void()> callback) = 0;

    // Cancels a pending callback; a callback that has run or is unknown is ignored.
    virtual void cancel(TimerId id) = 0;

    class SleepAwaitable;
    // Suspends the awaiting coroutine for `delay`. When `token` is cancelled first the coroutine
    // resumes with CancelledError.
    SleepAwaitable sleep(Duration delay, CancellationToken token = {});
};

class Scheduler::SleepAwaitable {
public:
    SleepAwaitable(Scheduler& scheduler, Duration delay, CancellationToken token);

    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume();

private:
    struct State;
    Scheduler* m_scheduler;
    Duration m_delay;
    CancellationToken m_token;
    std::shared_ptr<State> m_state;
};

} // namespace penwick
