#include "infrastructure/SerialExecutor.h"

namespace penwick {

SerialExecutor::SerialExecutor(std::size_t maxPending)
    : m_maxPending(maxPending == 0 ? 1 : maxPending), m_thread([this] { run(); }) {}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SerialExecutor::post(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.size() >= m_maxPending) {
            m_queue.pop_front();
            ++m_dropped;
        }
        m_queue.push_back(std::move(work));
    }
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
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty() && m_stopping)
            return;
        auto work = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        work();
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace penwick
