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

// `value` seconds as a Duration. Beyond what a Duration holds (about 292 years either way) it
// saturates at Duration::max() or min(); NaN is no time at all.
inline constexpr Duration seconds(double value) {
    // Compared in the unit of the conversion itself, whose product is what must fit.
    const double nanoseconds = value * 1e9;
    if (!(nanoseconds == nanoseconds)) {
        return Duration::zero();
    }
    if (nanoseconds >= 0x1p63) {
        return Duration::max();
    }
    if (nanoseconds <= -0x1p63) {
        return Duration::min();
    }
    return Duration(static_cast<Duration::rep>(nanoseconds));
}

// `start` + `delay`, saturating at the ends of the clock instead of overflowing, so a delay
// of Duration::max() means "never" rather than undefined behaviour.
inline constexpr MonoTime deadlineAfter(MonoTime start, Duration delay) {
    const Duration since = start.time_since_epoch();
    if (delay > Duration::zero() && since > Duration::max() - delay) {
        return MonoTime(Duration::max());
    }
    if (delay < Duration::zero() && since < Duration::min() - delay) {
        return MonoTime(Duration::min());
    }
    return start + delay;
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

    // Whether serial workers resuming on this scheduler run their work at once on the calling
    // thread instead of on threads of their own (see SerialWorker).
    virtual bool runsWorkersInline() const { return false; }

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
