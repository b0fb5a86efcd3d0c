#include "foundation/VirtualScheduler.h"

namespace penwick {

VirtualScheduler::VirtualScheduler(QDateTime wallStart)
    : m_now(MonoTime(std::chrono::hours(1000))), m_wallStart(std::move(wallStart)),
      m_wallAnchor(m_now) {}

MonoTime VirtualScheduler::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

QDateTime VirtualScheduler::currentDateTime() const {
    std::lock_guard lock(m_mutex);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_wallAnchor).count();
    return m_wallStart.addMSecs(elapsed);
}

void VirtualScheduler::setWallClock(const QDateTime& value) {
    std::lock_guard lock(m_mutex);
    m_wallStart = value;
    m_wallAnchor = m_now;
}

TimerId VirtualScheduler::post(std::function<void()> callback) {
    return postAfter(Duration::zero(), std::move(callback));
}

TimerId VirtualScheduler::postAfter(Duration delay, std::function<void()> callback) {
    TimerId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        const MonoTime due = deadlineAfter(m_now, std::max(delay, Duration::zero()));
        m_queue.emplace(std::make_pair(due, id), std::move(callback));
        m_dueById.emplace(id, due);
    }
    m_posted.notify_all();
    return id;
}

void VirtualScheduler::cancel(TimerId id) {
    std::lock_guard lock(m_mutex);
    auto it = m_dueById.find(id);
    if (it == m_dueById.end()) {
        return;
    }
    m_queue.erase(std::make_pair(it->second, id));
    m_dueById.erase(it);
}

bool VirtualScheduler::runOneDue(MonoTime limit) {
    std::function<void()> callback;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty() || m_queue.begin()->first.first > limit) {
            return false;
        }
        auto node = m_queue.extract(m_queue.begin());
        m_dueById.erase(node.key().second);
        m_now = std::max(m_now, node.key().first);
        callback = std::move(node.mapped());
    }
    callback();
    return true;
}

void VirtualScheduler::advance(Duration delta) {
    MonoTime target;
    {
        std::lock_guard lock(m_mutex);
        target = deadlineAfter(m_now, std::max(delta, Duration::zero()));
    }
    while (runOneDue(target)) {
    }
    std::lock_guard lock(m_mutex);
    m_now = std::max(m_now, target);
}

void VirtualScheduler::runPending() {
    advance(Duration::zero());
}

void VirtualScheduler::runUntilIdle(int limit) {
    for (int i = 0; i < limit; ++i) {
        MonoTime due;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                return;
            }
            due = m_queue.begin()->first.first;
        }
        runOneDue(due);
    }
}

bool VirtualScheduler::runsWorkersInline() const {
    std::lock_guard lock(m_mutex);
    return m_runsWorkersInline;
}

void VirtualScheduler::setRunsWorkersInline(bool value) {
    std::lock_guard lock(m_mutex);
    m_runsWorkersInline = value;
}

bool VirtualScheduler::runPendingUntil(const std::function<bool()>& done,
                                       std::chrono::milliseconds patience) {
    for (;;) {
        runPending();
        if (done()) {
            return true;
        }
        std::unique_lock lock(m_mutex);
        const bool posted = m_posted.wait_for(lock, patience, [this] {
            return !m_queue.empty() && m_queue.begin()->first.first <= m_now;
        });
        if (!posted) {
            return false;
        }
    }
}

std::size_t VirtualScheduler::pendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

} // namespace penwick
