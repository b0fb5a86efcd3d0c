#include "foundation/SerialExecutor.h"

namespace penwick {

SerialExecutor::SerialExecutor(std::size_t maxPending, std::chrono::microseconds gatheringDelay)
    : m_maxPending(maxPending == 0 ? 1 : maxPending), m_gatheringDelay(gatheringDelay),
      m_thread([this] { run(); }) {}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_sleeping = false;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SerialExecutor::post(std::function<void()> work) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.size() >= m_maxPending) {
            m_queue.pop_front();
            ++m_dropped;
        }
        m_queue.push_back(std::move(work));
        // Only a sleeping worker needs the (costly) wake-up; a busy one finds the work itself.
        wake = m_sleeping;
        m_sleeping = false;
    }
    if (wake)
        m_wake.notify_one();
}

void SerialExecutor::drain() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

std::size_t SerialExecutor::droppedCount() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

void SerialExecutor::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_stopping && m_queue.empty()) {
            m_sleeping = true;
            m_wake.wait(lock);
        }
        m_sleeping = false;
        if (m_queue.empty() && m_stopping)
            return;
        if (m_gatheringDelay.count() > 0 && !m_stopping) {
            m_busy = true;
            lock.unlock();
            std::this_thread::sleep_for(m_gatheringDelay);
            lock.lock();
        }
        std::deque<std::function<void()>> batch;
        batch.swap(m_queue);
        m_busy = true;
        lock.unlock();
        for (auto& work : batch)
            work();
        batch.clear();
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace penwick
