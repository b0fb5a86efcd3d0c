#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace penwick {

// Runs posted work one item at a time, in posting order, on one background thread of its own.
// The queue is bounded: when producers outrun the worker, the oldest waiting items are dropped,
// which suits best-effort telemetry that must never grow without limit or block a caller.
class SerialExecutor {
public:
    // With a gathering delay the worker, once woken, waits that long before it runs what has
    // arrived, so a burst of posts costs one wake-up instead of one each.
    explicit SerialExecutor(std::size_t maxPending = 4096,
                            std::chrono::microseconds gatheringDelay = {});
    ~SerialExecutor();

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    void post(std::function<void()> work);
    // Blocks until everything posted before the call has run. For tests and shutdown.
    void drain();
    std::size_t droppedCount() const;

private:
    void run();

    const std::size_t m_maxPending;
    const std::chrono::microseconds m_gatheringDelay;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_sleeping = false;
    bool m_stopping = false;
    std::size_t m_dropped = 0;
    std::thread m_thread;
};

} // namespace penwick
