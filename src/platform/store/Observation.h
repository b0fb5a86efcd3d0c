#pragma once

#include <functional>
#include <memory>

namespace penwick {

// Keeps an observation alive; destroying (or resetting) it stops the callbacks.
class ObservationHandle {
public:
    ObservationHandle() = default;
    explicit ObservationHandle(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    ~ObservationHandle() { reset(); }
    ObservationHandle(ObservationHandle&& other) noexcept : m_cancel(std::move(other.m_cancel)) {
        other.m_cancel = nullptr;
    }
    ObservationHandle& operator=(ObservationHandle&& other) noexcept {
        if (this != &other) {
            reset();
            m_cancel = std::move(other.m_cancel);
            other.m_cancel = nullptr;
        }
        return *this;
    }
    ObservationHandle(const ObservationHandle&) = delete;
    ObservationHandle& operator=(const ObservationHandle&) = delete;

    void reset() {
        if (auto cancel = std::move(m_cancel)) {
            m_cancel = nullptr;
            cancel();
        }
    }
    bool isActive() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// Runs `apply`, noting every stored property of every record it reads. The first later change of
// any of them calls `onChange` once; the handle ends the observation early. Views use this to
// redraw exactly when what they showed has changed.
ObservationHandle withObservationTracking(const std::function<void()>& apply,
                                          std::function<void()> onChange);

} // namespace penwick
