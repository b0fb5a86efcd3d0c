#pragma once

#include "foundation/CancellationToken.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>

namespace penwick {

class Clock;

// Holds back the items whose embedding keeps failing. Without it, an item that never gets a vector
// is flagged again by every sweep and, because its failed batch was saved, the next sweep follows
// at once: a busy loop with an error line each turn. After a failure the item waits `first`, then
// twice as long after each further failure, up to `longest`; success, an edit or its deletion end
// the wait. Kept in memory: after a restart each item gets one new try.
class EmbeddingRetryBackoff {
public:
    explicit EmbeddingRetryBackoff(Duration first = seconds(30), Duration longest = seconds(3600));

    void recordFailure(const QUuid& id, MonoTime now);
    // Success, an edit or a deletion: the item may be tried at once.
    void forget(const QUuid& id);
    void clear() { m_entries.clear(); }
    bool isHeld(const QUuid& id, MonoTime now) const;
    int failures(const QUuid& id) const;

private:
    struct Entry {
        int failures = 0;
        MonoTime retryAt;
    };
    Duration m_first;
    Duration m_longest;
    QHash<QUuid, Entry> m_entries;
};

// The sweep loop the two embedding indexers share, on the main thread. start() posts the loop; it
// sweeps, and after a sweep that did work sweeps again at once, otherwise pauses for the sweep
// interval. stop() cancels the loop and its pause: a pause ends at once, a sweep is told through
// its token and stops at its next check (a batch under way is finished and saved first). A loop
// that ends after stop() never touches the state of a loop a later start() began.
//
// Work that resumes after the indexer is gone finds it gone (aliveToken()) and does nothing.
class EmbeddingIndexerLoop {
public:
    EmbeddingIndexerLoop(Scheduler& scheduler, const Clock& clock);
    virtual ~EmbeddingIndexerLoop();
    EmbeddingIndexerLoop(const EmbeddingIndexerLoop&) = delete;
    EmbeddingIndexerLoop& operator=(const EmbeddingIndexerLoop&) = delete;

    // True from start() until stop() or the end of the loop.
    bool isRunning() const { return m_running; }
    // A loop exists (the sweep task).
    bool hasSweepTask() const { return m_loop.has_value(); }
    // The loop waits out its pause (the sleep task).
    bool isSleeping() const { return m_sleep.has_value(); }

    Duration sweepInterval() const { return m_sweepInterval; }
    void setSweepInterval(Duration interval) { m_sweepInterval = interval; }

protected:
    // Begins a loop; the first sweep runs on the next turn of the scheduler.
    void startLoop();
    // Cancels the loop and its pause and clears the running state.
    void stopLoop();

    // One sweep; true when it saved work, so the next sweep follows without a pause.
    virtual Task<bool> sweep(CancellationToken token) = 0;

    // Lets the event loop run what waits before the caller goes on; false when `token` was
    // cancelled meanwhile.
    Task<bool> nextTurn(CancellationToken token);

    Scheduler& scheduler() const { return m_scheduler; }
    const Clock& clock() const { return m_clock; }
    QDateTime now() const;
    std::weak_ptr<bool> aliveToken() const { return m_alive; }

private:
    Task<> runLoop(std::uint64_t generation, CancellationToken token);

    Scheduler& m_scheduler;
    const Clock& m_clock;
    Duration m_sweepInterval = seconds(30);
    bool m_running = false;
    std::uint64_t m_generation = 0;
    std::uint64_t m_sleepGeneration = 0;
    std::optional<CancellationSource> m_loop;
    std::optional<CancellationSource> m_sleep;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace penwick
