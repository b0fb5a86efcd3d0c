#pragma once

#include "platform/input/ActivationKeyTap.h"

#include <QByteArray>

#include <memory>
#include <mutex>

namespace penwick {

class X11InputObserver;

// The activation key on X11. Presses and releases are observed through RECORD on the thread
// "com.vantu.penwick.key-dictation-tap". With Caps Lock as the key, Caps Lock is grabbed on the
// root window with any modifiers, so the focused window never sees it; the server still toggles
// the lock, so after each release the lock is put back as it was before the press. One press is
// one activationDown. The Globe key's stand-in is only watched, never grabbed: it keeps doing
// what it does in the focused application.
//
// The grab and the lock repair use one X connection of the tap's own, touched by the main thread
// only while the observer is stopped (start, stop, a key change) and by the tap thread otherwise.
class X11ActivationKeyTap final : public ActivationKeyTap {
public:
    // `display` is the X display name, empty for $DISPLAY.
    explicit X11ActivationKeyTap(QByteArray display = {});
    ~X11ActivationKeyTap() override;

    void start(const ActivationKeys& keys, Handler handler) override;
    void stop() override;
    bool isRunning() const override;
    // Restarts the observer when running, so the grab changes with no thread touching it.
    void setKeys(const ActivationKeys& keys) override;

    // The keysym the stand-in key resolves to on this display (for logs and tests).
    quint32 substituteKeysym() const { return m_substitute; }

private:
    struct Connection;

    void startObserving();
    void stopObserving();

    const QByteArray m_display;
    ActivationKeys m_keys;
    Handler m_handler;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<X11InputObserver> m_observer;
    quint32 m_substitute = 0;
};

} // namespace penwick
