#include "foundation/NotificationCenter.h"

#include <vector>

namespace penwick {

struct NotificationCenter::Shared {
    struct Entry {
        std::uint64_t id;
        QString name;
        std::shared_ptr<Callback> callback;
    };
    mutable std::mutex mutex;
    std::uint64_t nextId = 1;
    std::vector<Entry> entries;

    void remove(std::uint64_t id) {
        std::shared_ptr<Callback> dropped; // released outside the lock
        std::lock_guard lock(mutex);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->id == id) {
                dropped = std::move(it->callback);
                entries.erase(it);
                return;
            }
        }
    }

    bool contains(std::uint64_t id) const {
        std::lock_guard lock(mutex);
        for (const auto& e : entries) {
            if (e.id == id) {
                return true;
            }
        }
        return false;
    }
};

ObserverHandle::~ObserverHandle() {
    reset();
}

ObserverHandle::ObserverHandle(ObserverHandle&& other) noexcept
    : m_center(std::move(other.m_center)), m_id(std::exchange(other.m_id, 0)) {}

ObserverHandle& ObserverHandle::operator=(ObserverHandle&& other) noexcept {
    if (this != &other) {
        reset();
        m_center = std::move(other.m_center);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void ObserverHandle::reset() {
    if (m_id == 0) {
        return;
    }
    if (auto center = m_center.lock()) {
        static_cast<NotificationCenter::Shared*>(center.get())->remove(m_id);
    }
    m_id = 0;
    m_center.reset();
}

NotificationCenter::NotificationCenter() : m_shared(std::make_shared<Shared>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

ObserverHandle NotificationCenter::observe(const QString& name, Callback callback) {
    std::lock_guard lock(m_shared->mutex);
    const auto id = m_shared->nextId++;
    m_shared->entries.push_back({id, name, std::make_shared<Callback>(std::move(callback))});
    return ObserverHandle(std::static_pointer_cast<void>(m_shared), id);
}

void NotificationCenter::post(const QString& name, const QVariant& payload) {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Callback>>> targets;
    {
        std::lock_guard lock(m_shared->mutex);
        for (const auto& e : m_shared->entries) {
            if (e.name == name) {
                targets.emplace_back(e.id, e.callback);
            }
        }
    }
    for (auto& [id, callback] : targets) {
        // An observer removed by an earlier callback of this same post is skipped.
        if (m_shared->contains(id)) {
            (*callback)(payload);
        }
    }
}

std::size_t NotificationCenter::observerCount(const QString& name) const {
    std::lock_guard lock(m_shared->mutex);
    std::size_t n = 0;
    for (const auto& e : m_shared->entries) {
        n += e.name == name ? 1 : 0;
    }
    return n;
}

} // namespace penwick
