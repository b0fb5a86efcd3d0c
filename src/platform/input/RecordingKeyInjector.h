#pragma once

#include "platform/input/InputError.h"
#include "platform/input/KeyInjector.h"

#include <QList>

#include <functional>

namespace penwick {

// A key injector that posts nothing and keeps what it was asked to type, for tests and for
// sessions without cross-application input (where it stays unavailable and refuses every key).
class RecordingKeyInjector final : public KeyInjector {
public:
    struct Tap {
        KeyChord chord;
        int count = 1;
        friend bool operator==(const Tap&, const Tap&) = default;
    };

    explicit RecordingKeyInjector(bool available = true) : m_available(available) {}

    bool isAvailable() const override { return m_available; }
    void setAvailable(bool available) { m_available = available; }
    // The next tap throws `error` (once).
    void failNextTap(InputError error) { m_failure = std::move(error); }
    // Runs after each recorded tap, so a test can see what happened at that moment.
    void setOnTap(std::function<void(const Tap&)> onTap) { m_onTap = std::move(onTap); }

    void tap(const KeyChord& chord, int count = 1) override {
        if (!m_available)
            throw InputError(InputError::Unavailable,
                             QStringLiteral("Keys cannot be posted in this session."));
        if (m_failure) {
            const InputError error = *m_failure;
            m_failure.reset();
            throw error;
        }
        m_taps.append({chord, count});
        if (m_onTap)
            m_onTap(m_taps.last());
    }

    const QList<Tap>& taps() const { return m_taps; }
    void clear() { m_taps.clear(); }

private:
    bool m_available;
    std::optional<InputError> m_failure;
    std::function<void(const Tap&)> m_onTap;
    QList<Tap> m_taps;
};

} // namespace penwick
