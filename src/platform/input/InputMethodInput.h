#pragma once

#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "platform/input/InputMethodBridge.h"
#include "platform/input/InputObserver.h"
#include "platform/input/KeyGrabber.h"
#include "platform/input/KeyInjector.h"

#include <QHash>
#include <QPointer>

#include <memory>

namespace penwick {

// The key observation of the focused text field, as Penwick's input-method engine reports it:
// the engine sees the keys the input method delivers to the field (in a Wayland session every
// field that takes an input method), so nothing here needs the display server. Events arrive on
// the main thread, in the order the engine saw them, with the engine's markers where a hold
// began and ended.
class InputMethodObserver final : public InputObserver {
public:
    explicit InputMethodObserver(InputMethodBridge& bridge);
    ~InputMethodObserver() override;

    void start(Handler handler, FailureHandler onFailure = {}) override;
    void stop() override;
    bool isRunning() const override { return bool(m_handler); }

    // The event an engine report stands for (for the observers that merge this one with others).
    static InputEvent eventOf(quint32 keyval, quint32 keycode, quint32 state, bool released,
                              const QString& text);

private:
    QPointer<InputMethodBridge> m_bridge;
    Handler m_handler;
    QList<QMetaObject::Connection> m_connections;
    bool m_inHold = false;
};

// Types into the focused text field through the engine: keys it forwards to the field, the
// field's own deletion (else BackSpace keys) for the Delete key, text committed as typed, and a
// hold in which the engine keeps the user's keys from the field until the release types them.
class InputMethodKeyInjector final : public KeyInjector {
public:
    static constexpr quint32 HoldWindow = 0x1e0001;
    static constexpr quint32 Client = 0x1e0000;
    // Longest wait for the engine to say how a commit ended.
    static constexpr Duration CommitWait = std::chrono::milliseconds(1500);

    InputMethodKeyInjector(InputMethodBridge& bridge, Scheduler& scheduler);
    ~InputMethodKeyInjector() override;

    bool isAvailable() const override;
    void tap(const KeyChord& chord, int count = 1) override;
    bool holdKeyboard() override;
    void releaseKeyboard(const QList<TypedKey>& erased, const QList<TypedKey>& held) override;
    bool isHolding() const override { return m_holding; }
    quint32 holdWindow() const override { return HoldWindow; }
    QList<KeyDestination> holdMarkers() const override { return m_markers; }
    bool canCommitText() const override { return isAvailable(); }
    bool pastesByKey() const override;
    Task<bool> commitText(QString text) override;

private:
    QPointer<InputMethodBridge> m_bridge;
    Scheduler& m_scheduler;
    bool m_holding = false;
    QList<KeyDestination> m_markers;
    // How the commands still reported ended, by serial.
    QHash<quint32, std::optional<bool>> m_outcomes;
    QList<QMetaObject::Connection> m_connections;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

// The suggestion panel's keys, taken by the engine from the focused field while they are
// "grabbed" here: it keeps them from the field and reports them instead. Nothing is taken from
// the rest of the desktop.
class InputMethodKeyGrabber final : public KeyGrabber {
    Q_OBJECT
public:
    explicit InputMethodKeyGrabber(InputMethodBridge& bridge, QObject* parent = nullptr);

    GrabResult grab(const KeyChord& chord) override;
    void ungrab(const KeyChord& chord) override;
    QList<KeyChord> grabbedChords() const override { return m_chords; }
    bool grabsPending() const override;

private:
    void sync();

    QPointer<InputMethodBridge> m_bridge;
    QList<KeyChord> m_chords;
};

} // namespace penwick
