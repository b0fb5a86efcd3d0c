#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace penwick {

// A service of the composition root that nothing before the main window's first frame needs:
// built by its first use, or ahead by the start-up warm-up, whichever comes first. Main thread
// only. Building it is not a change of the service's state, so a const holder may build it.
template <typename T> class Deferred {
public:
    using Factory = std::function<std::unique_ptr<T>()>;

    explicit Deferred(Factory factory) : m_factory(std::move(factory)) {}
    Deferred(const Deferred&) = delete;
    Deferred& operator=(const Deferred&) = delete;

    T& get() const {
        if (!m_built)
            m_built = std::exchange(m_factory, {})();
        return *m_built;
    }
    T& operator*() const { return get(); }
    T* operator->() const { return &get(); }

    bool isBuilt() const { return m_built != nullptr; }
    // The service if something has built it, without building it.
    T* ifBuilt() const { return m_built.get(); }
    // Expires with this holder, for what holds it from objects that may outlive it.
    std::weak_ptr<const void> presence() const { return m_presence; }

private:
    std::shared_ptr<const int> m_presence = std::make_shared<const int>(0);
    mutable Factory m_factory;
    mutable std::unique_ptr<T> m_built;
};

} // namespace penwick
