#pragma once

#include "foundation/Task.h"
#include "hotkeys/PWHotkeyAction.h"
#include "kit/core/HotkeyPause.h"
#include "platform/input/PWKeyCombo.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace penwick {

class KeyGrabber;
class PWHotkeyStore;

// One registered hotkey: an action's combination held as a global grab while `registered`.
// Dropping it gives the grab back.
class PWHotKeyRegistration {
public:
    PWHotKeyRegistration(PWHotkeyAction action, PWKeyCombo combo, quint32 id, KeyGrabber* grabber);
    ~PWHotKeyRegistration();
    PWHotKeyRegistration(const PWHotKeyRegistration&) = delete;
    PWHotKeyRegistration& operator=(const PWHotKeyRegistration&) = delete;

    PWHotkeyAction action() const { return m_action; }
    const PWKeyCombo& combo() const { return m_combo; }
    quint32 id() const { return m_id; }
    bool isRegistered() const { return m_registered; }
    void setRegistered(bool registered) { m_registered = registered; }
    // Gives the grab back, if held.
    void unregister();

private:
    PWHotkeyAction m_action;
    PWKeyCombo m_combo;
    quint32 m_id;
    QPointer<KeyGrabber> m_grabber;
    bool m_registered = false;
};

// The global hotkeys: one grab per bound action, over the key grabber it is given, each press
// running the handler the client installed for the action. Main thread only.
//
// Stopped until start(); a start while started changes nothing. A combination another program
// holds (a desktop's own shortcut, as Alt+Space is on most) is not registered: it is logged as
// what the display answered, and kept as the action's refusal until a registration of it works,
// so the window and the settings can tell the user and offer another shortcut.
class PWHotkeyManager : public HotkeyPause {
    Q_OBJECT
public:
    using Handler = std::function<Task<void>()>;

    // The hot-key signature: "PWHK" as four bytes, the first most significant.
    static constexpr quint32 Signature = 0x5057484B;
    // Statuses of a registration or an event, in the values the product's logs always used.
    static constexpr int StatusHandled = 0;
    static constexpr int StatusNotHandled = -9874;
    static constexpr int StatusExists = -9878;  // the combination is held by another program
    static constexpr int StatusInvalid = -9868; // the key cannot be grabbed here

    // The message of a combination another program holds.
    static QString takenMessage() { return QStringLiteral("Shortcut taken by another program"); }

    // Why an action's combination is not registered.
    struct Refusal {
        PWKeyCombo combo;
        // Another program holds it (the display answered BadAccess); else the key cannot be
        // typed on this keyboard, or there is no display to grab it on.
        bool taken = false;
        // "Shortcut taken by another program", or why else it cannot be had.
        QString message() const;
        // What the user is told: "Alt+Space is used by your desktop — choose another shortcut
        // for HelperWick".
        QString notice() const;
        friend bool operator==(const Refusal&, const Refusal&) = default;
    };

    // `grabber` takes the keys; it outlives the manager or the manager stops using it.
    PWHotkeyManager(PWHotkeyStore& store, KeyGrabber& grabber, QObject* parent = nullptr);
    ~PWHotkeyManager() override;

    // What each action does; set by the client (the helper coordinator sets toggleHelperWick).
    void setHandler(PWHotkeyAction action, Handler handler);
    // Run after the hotkeys were registered again for changed bindings.
    std::function<void()> onDidReregister;

    void start();
    void stop();
    bool isStarted() const { return m_started; }
    void pauseAll() override;
    void resumeAll() override;
    bool isPaused() const { return m_paused; }

    // Registers every active binding under new ids (the table is not emptied first).
    void registerAll();
    // Drops every registration and registers the bindings again, then runs onDidReregister.
    void rebindAll();
    // Handles a press of the hotkey with `signature` and `id`: starts its handler and answers
    // StatusHandled, or answers StatusNotHandled.
    int handleHotKeyEvent(quint32 signature, quint32 id);

    // Current registrations by id.
    const std::map<quint32, std::unique_ptr<PWHotKeyRegistration>>& hotKeys() const {
        return m_hotKeys;
    }
    quint32 nextId() const { return m_nextId; }
    // While a handler starts for a press: the time the display server stamped on the press.
    std::optional<quint32> pressTime() const;
    // Why `action`'s combination is not registered now; none while it is, or while stopped.
    std::optional<Refusal> refusal(PWHotkeyAction action) const;
    // Whether every active binding holds its grab.
    bool allRegistered() const;

signals:
    // `action`'s combination could not be registered; `message` says why.
    void hotkeyUnavailable(penwick::PWHotkeyAction action, const QString& message);
    // An action's refusal came or went.
    void refusalsChanged();

private:
    bool registerHotKey(PWHotKeyRegistration& hotKey);
    void setRefusal(PWHotkeyAction action, std::optional<Refusal> refusal);
    void onPressed(const KeyChord& chord, bool isRepeat);

    PWHotkeyStore& m_store;
    QPointer<KeyGrabber> m_grabber;
    std::map<quint32, std::unique_ptr<PWHotKeyRegistration>> m_hotKeys;
    QHash<PWHotkeyAction, Handler> m_handlers;
    QHash<PWHotkeyAction, Refusal> m_refusals;
    QMetaObject::Connection m_eventConnection;
    quint32 m_nextId = 1;
    bool m_started = false;
    bool m_paused = false;
};

} // namespace penwick
