#include "ai/EmbeddingIndexerLoop.h"

#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/ResidentMemory.h"

#include <algorithm>

namespace penwick {

EmbeddingRetryBackoff::EmbeddingRetryBackoff(Duration first, Duration longest)
    : m_first(first), m_longest(longest) {}

void EmbeddingRetryBackoff::recordFailure(const QUuid& id, MonoTime now) {
    Entry& entry = m_entries[id];
    ++entry.failures;
    Duration wait = m_first;
    for (int i = 1; i < entry.failures && wait < m_longest; ++i) {
        wait *= 2;
    }
    entry.retryAt = deadlineAfter(now, std::min(wait, m_longest));
}

void EmbeddingRetryBackoff::forget(const QUuid& id) {
    m_entries.remove(id);
}

bool EmbeddingRetryBackoff::isHeld(const QUuid& id, MonoTime now) const {
    const auto found = m_entries.constFind(id);
    return found != m_entries.cend() && now < found->retryAt;
}

int EmbeddingRetryBackoff::failures(const QUuid& id) const {
    return m_entries.value(id).failures;
}

EmbeddingIndexerLoop::EmbeddingIndexerLoop(Scheduler& scheduler, const Clock& clock)
    : m_scheduler(scheduler), m_clock(clock) {}

EmbeddingIndexerLoop::~EmbeddingIndexerLoop() {
    // Suspended work resumes later and must find the indexer gone before it looks at it.
    m_alive.reset();
    if (m_sleep) {
        m_sleep->cancel();
    }
    if (m_loop) {
        m_loop->cancel();
    }
}

QDateTime EmbeddingIndexerLoop::now() const {
    return m_clock.currentDateTime();
}

void EmbeddingIndexerLoop::startLoop() {
    m_running = true;
    m_loop.emplace();
    const std::uint64_t generation = ++m_generation;
    const CancellationToken token = m_loop->token();
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.post([this, alive, generation, token] {
        if (alive.expired() || token.isCancelled()) {
            return;
        }
        spawn([this, generation, token]() -> Task<> { co_await runLoop(generation, token); });
    });
}

void EmbeddingIndexerLoop::stopLoop() {
    if (m_sleep) {
        m_sleep->cancel();
        m_sleep.reset();
    }
    if (m_loop) {
        m_loop->cancel();
        m_loop.reset();
    }
    m_running = false;
}

Task<bool> EmbeddingIndexerLoop::nextTurn(CancellationToken token) {
    try {
        co_await m_scheduler.sleep(Duration::zero(), token);
    } catch (const CancelledError&) {
        co_return false;
    }
    co_return !token.isCancelled();
}

Task<> EmbeddingIndexerLoop::runLoop(std::uint64_t generation, CancellationToken token) {
    std::weak_ptr<bool> alive = m_alive;
    while (!token.isCancelled()) {
        const bool didWork = co_await sweep(token);
        if (alive.expired()) {
            co_return;
        }
        if (token.isCancelled()) {
            break;
        }
        if (didWork) {
            continue;
        }
        // A sweep read the whole library a page at a time; its records' memory lies in malloc's
        // free lists, between blocks still in use, where the heap cannot shrink over it.
        ResidentMemory::trimHeap();
        m_sleep.emplace();
        const std::uint64_t sleepGeneration = ++m_sleepGeneration;
        const CancellationToken sleepToken = m_sleep->token();
        try {
            co_await m_scheduler.sleep(m_sweepInterval, sleepToken);
        } catch (const CancelledError&) {
            // stop() ended the pause; the loop looks at its own token next.
        }
        if (alive.expired()) {
            co_return;
        }
        if (m_sleepGeneration == sleepGeneration) {
            m_sleep.reset();
        }
    }
    if (m_generation == generation && m_loop) {
        m_loop.reset();
        m_running = false;
    }
}

} // namespace penwick
