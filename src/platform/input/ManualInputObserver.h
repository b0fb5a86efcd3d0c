#pragma once

#include "platform/input/InputError.h"
#include "platform/input/InputObserver.h"

namespace penwick {

// An observer fed by hand: deliver() hands an event to the handler on the calling thread. For
// tests, and as the observer of sessions without cross-application input (unavailable: start
// throws).
class ManualInputObserver final : public InputObserver {
public:
    explicit ManualInputObserver(bool available = true) : m_available(available) {}

    void start(Handler handler, FailureHandler onFailure = {}) override {
        if (!m_available)
            throw InputError(InputError::Unavailable,
                             QStringLiteral("Input cannot be observed in this session."));
        if (m_handler)
            throw InputError(InputError::Unavailable,
                             QStringLiteral("Input observation already runs."));
        m_handler = std::move(handler);
        m_onFailure = std::move(onFailure);
    }
    void stop() override {
        m_handler = {};
        m_onFailure = {};
    }
    bool isRunning() const override { return bool(m_handler); }

    // Returns whether a handler received the event.
    bool deliver(const InputEvent& event) {
        if (!m_handler)
            return false;
        m_handler(event);
        return true;
    }
    void fail(const QString& reason) {
        auto onFailure = std::move(m_onFailure);
        m_handler = {};
        if (onFailure)
            onFailure(reason);
    }

private:
    bool m_available;
    Handler m_handler;
    FailureHandler m_onFailure;
};

} // namespace penwick
