#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace penwick {

class NotificationCenter;

// Keeps one observation alive; destroying or resetting it unregisters the observer, after which
// its callback never runs again (not even for a post already in progress on another thread).
class ObserverHandle {
public:
    ObserverHandle() = default;
    ~ObserverHandle();
    ObserverHandle(ObserverHandle&& other) noexcept;
    ObserverHandle& operator=(ObserverHandle&& other) noexcept;
    ObserverHandle(const ObserverHandle&) = delete;
    ObserverHandle& operator=(const ObserverHandle&) = delete;

    void reset();
    bool isActive() const { return m_id != 0; }

private:
    friend class NotificationCenter;
    ObserverHandle(std::weak_ptr<void> center, std::uint64_t id)
        : m_center(std::move(center)), m_id(id) {}
    std::weak_ptr<void> m_center;
    std::uint64_t m_id = 0;
};

// Named notifications between subsystems ("com.vantu.penwick.templateDidChange"), each with an
// optional payload. Observers run synchronously on the posting thread, in registration order.
class NotificationCenter {
public:
    using Callback = std::function<void(const QVariant& payload)>;

    NotificationCenter();
    ~NotificationCenter();

    [[nodiscard]] ObserverHandle observe(const QString& name, Callback callback);
    void post(const QString& name, const QVariant& payload = {});
    std::size_t observerCount(const QString& name) const;

    // The process-wide centre the app uses.
    static NotificationCenter& defaultCenter();

private:
    friend class ObserverHandle;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace penwick
