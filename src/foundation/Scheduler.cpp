#include "foundation/Scheduler.h"

#include "foundation/Error.h"

#include <atomic>

namespace penwick {

// Shared between the timer callback and the cancellation callback: whichever comes first resumes
// the coroutine, the other finds `done` set and does nothing.
struct Scheduler::SleepAwaitable::State {
    std::atomic<bool> done{false};
    bool cancelled = false;
    TimerId timer = 0;
    std::uint64_t cancelCallback = 0;
    std::coroutine_handle<> handle;
};

Scheduler::SleepAwaitable Scheduler::sleep(Duration delay, CancellationToken token) {
    return SleepAwaitable(*this, delay, std::move(token));
}

Scheduler::SleepAwaitable::SleepAwaitable(Scheduler& scheduler, Duration delay,
                                          CancellationToken token)
    : m_scheduler(&scheduler), m_delay(delay), m_token(std::move(token)),
      m_state(std::make_shared<State>()) {}

bool Scheduler::SleepAwaitable::await_ready() const {
    return m_token.isCancelled();
}

void Scheduler::SleepAwaitable::await_suspend(std::coroutine_handle<> handle) {
    auto state = m_state;
    state->handle = handle;
    Scheduler* scheduler = m_scheduler;
    state->timer = scheduler->postAfter(m_delay, [state] {
        if (!state->done.exchange(true)) {
            state->handle.resume();
        }
    });
    state->cancelCallback = m_token.onCancel([state, scheduler] {
        if (!state->done.exchange(true)) {
            state->cancelled = true;
            scheduler->cancel(state->timer);
            // Resume on the scheduler's thread, never inside whoever called cancel().
            scheduler->post([state] { state->handle.resume(); });
        }
    });
}

void Scheduler::SleepAwaitable::await_resume() {
    m_token.removeCallback(m_state->cancelCallback);
    if (m_state->cancelled || m_token.isCancelled()) {
        throw CancelledError();
    }
}

} // namespace penwick
