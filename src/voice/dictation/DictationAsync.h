#pragma once

#include "foundation/CancellationToken.h"
#include "foundation/Error.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace penwick {

namespace dictation_detail {
// One suspended coroutine, resumed once: granted, or not (its wait was cancelled).
struct Waiter {
    std::coroutine_handle<> handle;
    bool resumed = false;
    bool granted = false;
};
inline void resumeLater(Scheduler& scheduler, const std::shared_ptr<Waiter>& waiter, bool granted) {
    if (waiter->resumed)
        return;
    waiter->resumed = true;
    waiter->granted = granted;
    scheduler.post([waiter] { waiter->handle.resume(); });
}
struct WaitAwaitable {
    std::shared_ptr<Waiter> waiter;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->handle = h; }
    bool await_resume() const noexcept { return waiter->granted; }
};
} // namespace dictation_detail

// Something that finishes once; coroutines await it, and a cancelled wait ends with
// CancelledError. Main thread only.
class Completion {
public:
    explicit Completion(Scheduler& scheduler) : m_scheduler(scheduler) {}
    bool isDone() const { return m_done; }
    void complete() {
        if (m_done)
            return;
        m_done = true;
        for (auto& waiter : std::exchange(m_waiters, {}))
            dictation_detail::resumeLater(m_scheduler, waiter, true);
    }
    Task<void> wait(CancellationToken token) {
        token.throwIfCancelled();
        if (m_done)
            co_return;
        auto waiter = std::make_shared<dictation_detail::Waiter>();
        m_waiters.push_back(waiter);
        Scheduler& scheduler = m_scheduler;
        const auto id = token.onCancel(
            [&scheduler, waiter] { dictation_detail::resumeLater(scheduler, waiter, false); });
        dictation_detail::WaitAwaitable awaitable{waiter};
        const bool granted = co_await awaitable;
        token.removeCallback(id);
        if (!granted)
            throw CancelledError();
    }

private:
    Scheduler& m_scheduler;
    bool m_done = false;
    std::vector<std::shared_ptr<dictation_detail::Waiter>> m_waiters;
};

// Lets requests to the AI service go one at a time, in the order they asked, each starting no
// sooner than `spacing` seconds after the service's previous request: the service cancels a
// running request when a new one arrives and refuses requests that come too soon, so requests
// sent side by side would spoil each other. Main thread only; its state is shared with every
// turn, so a turn that outlives the lane's owner hands on safely.
class RequestLane {
    struct State {
        bool busy = false;
        std::deque<std::shared_ptr<dictation_detail::Waiter>> queue;
    };

public:
    // Held while a request runs; the next in line goes when it is destroyed.
    class Turn {
    public:
        Turn(Scheduler& scheduler, std::shared_ptr<State> state)
            : m_scheduler(scheduler), m_state(std::move(state)) {}
        ~Turn() {
            while (!m_state->queue.empty()) {
                auto next = m_state->queue.front();
                m_state->queue.pop_front();
                if (!next->resumed) {
                    dictation_detail::resumeLater(m_scheduler, next, true);
                    return;
                }
            }
            m_state->busy = false;
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        Scheduler& m_scheduler;
        std::shared_ptr<State> m_state;
    };

    RequestLane(Scheduler& scheduler, double spacing,
                std::function<std::optional<MonoTime>()> lastRequestTime)
        : m_scheduler(scheduler), m_spacing(spacing), m_lastRequestTime(std::move(lastRequestTime)),
          m_state(std::make_shared<State>()) {}

    // Waits for the turn and for the spacing; throws CancelledError when `token` fires first.
    Task<std::unique_ptr<Turn>> enter(CancellationToken token) {
        token.throwIfCancelled();
        Scheduler& scheduler = m_scheduler;
        std::shared_ptr<State> state = m_state;
        if (state->busy) {
            auto waiter = std::make_shared<dictation_detail::Waiter>();
            state->queue.push_back(waiter);
            const auto id = token.onCancel(
                [&scheduler, waiter] { dictation_detail::resumeLater(scheduler, waiter, false); });
            dictation_detail::WaitAwaitable awaitable{waiter};
            const bool granted = co_await awaitable;
            token.removeCallback(id);
            if (!granted)
                throw CancelledError();
        } else {
            state->busy = true;
        }
        auto turn = std::make_unique<Turn>(scheduler, state);
        if (const std::optional<MonoTime> last =
                m_lastRequestTime ? m_lastRequestTime() : std::nullopt) {
            const MonoTime due = *last + seconds(m_spacing);
            if (scheduler.now() < due)
                co_await scheduler.sleep(due - scheduler.now(), token);
        }
        co_return turn;
    }

private:
    Scheduler& m_scheduler;
    double m_spacing;
    std::function<std::optional<MonoTime>()> m_lastRequestTime;
    std::shared_ptr<State> m_state;
};

// Waits until `spacing` seconds have passed since `last` (at once when they have, or when there is
// no last request); throws CancelledError when `token` fires first.
inline Task<void> waitForRequestSpacing(Scheduler& scheduler, std::optional<MonoTime> last,
                                        double spacing, CancellationToken token) {
    if (!last)
        co_return;
    const MonoTime due = *last + seconds(spacing);
    if (scheduler.now() < due)
        co_await scheduler.sleep(due - scheduler.now(), token);
}

// A repeating timer on a scheduler; each period is counted from the previous one's due time, so
// it keeps its rhythm. Stops when destroyed.
class RepeatingTimer {
public:
    explicit RepeatingTimer(Scheduler& scheduler) : m_scheduler(scheduler) {}
    ~RepeatingTimer() { stop(); }
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void start(double intervalSeconds, std::function<void()> tick) {
        stop();
        m_interval = seconds(intervalSeconds);
        m_tick = std::move(tick);
        m_due = m_scheduler.now() + m_interval;
        arm();
    }
    void stop() {
        if (m_id)
            m_scheduler.cancel(m_id);
        m_id = 0;
        m_tick = {};
    }
    bool isActive() const { return m_id != 0; }

private:
    void arm() {
        const Duration delay = std::max(Duration::zero(), m_due - m_scheduler.now());
        m_id = m_scheduler.postAfter(delay, [this] {
            m_id = 0;
            m_due += m_interval;
            const auto tick = m_tick;
            arm();
            if (tick)
                tick();
        });
    }

    Scheduler& m_scheduler;
    Duration m_interval{};
    MonoTime m_due;
    TimerId m_id = 0;
    std::function<void()> m_tick;
};

} // namespace penwick
