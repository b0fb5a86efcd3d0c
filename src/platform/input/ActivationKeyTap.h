#pragma once

#include "platform/input/InputError.h"

#include <QString>

#include <functional>
#include <mutex>

namespace penwick {

// One event of the dictation activation key, or a key that matters next to it.
struct ActivationKeyEvent {
    enum class Kind {
        // The activation key went down or up.
        activationDown,
        activationUp,
        // Another key went down (a press of the activation key combined with it is no gesture).
        otherKeyDown,
        // Escape went down, in any application.
        escapeDown,
    };
    Kind kind = Kind::activationDown;
    // The activation key is Caps Lock (else the Globe key's stand-in).
    bool isCapsLock = false;
};

// Which key starts dictation. Caps Lock is taken from every application (and its lock state put
// back after each press); the Globe key never reaches X, so a stand-in key watched without being
// taken serves in its place.
struct ActivationKeys {
    bool capsLock = true;
    // The X keysym name of the Globe key's stand-in; empty for XF86Fn when the keyboard map has
    // it, else Control_R.
    QString substituteKeysym;

    bool operator==(const ActivationKeys&) const = default;
};

// Watches the activation key in every application. Events reach the handler on the tap's own
// thread, in order; the handler must return at once. start() throws InputError when keys cannot
// be watched in this session (no display, no RECORD or XTEST): the system's form of a missing
// accessibility permission. stop() ends the watching and joins the thread: no handler runs after
// it returns, and a later start() begins from nothing.
class ActivationKeyTap {
public:
    using Handler = std::function<void(const ActivationKeyEvent&)>;

    virtual ~ActivationKeyTap() = default;

    virtual void start(const ActivationKeys& keys, Handler handler) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Main thread; takes effect at once, also while running.
    virtual void setKeys(const ActivationKeys& keys) = 0;
};

// A tap fed by hand: deliver() hands an event to the handler on the calling thread. For tests and
// for sessions where keys of other applications cannot be watched (start throws).
class ManualActivationKeyTap final : public ActivationKeyTap {
public:
    explicit ManualActivationKeyTap(bool available = true) : m_available(available) {}

    void start(const ActivationKeys& keys, Handler handler) override {
        if (!m_available)
            throw InputError(InputError::Unavailable,
                             QStringLiteral("Keys cannot be watched in this session."));
        std::lock_guard lock(m_mutex);
        m_keys = keys;
        m_handler = std::move(handler);
        ++startCount;
    }
    void stop() override {
        std::lock_guard lock(m_mutex);
        m_handler = {};
    }
    bool isRunning() const override {
        std::lock_guard lock(m_mutex);
        return bool(m_handler);
    }
    void setKeys(const ActivationKeys& keys) override {
        std::lock_guard lock(m_mutex);
        m_keys = keys;
    }
    ActivationKeys keys() const {
        std::lock_guard lock(m_mutex);
        return m_keys;
    }
    // Returns whether a handler received the event.
    bool deliver(const ActivationKeyEvent& event) {
        Handler handler;
        {
            std::lock_guard lock(m_mutex);
            handler = m_handler;
        }
        if (!handler)
            return false;
        handler(event);
        return true;
    }

    int startCount = 0;

private:
    bool m_available;
    mutable std::mutex m_mutex;
    ActivationKeys m_keys;
    Handler m_handler;
};

} // namespace penwick
