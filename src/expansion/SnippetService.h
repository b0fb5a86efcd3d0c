#pragma once

#include "expansion/SnippetExpander.h"
#include "expansion/SnippetStore.h"
#include "expansion/SnippetTapState.h"
#include "expansion/TypingHold.h"
#include "foundation/Scheduler.h"
#include "settings/SettingsServiceControls.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class FrontmostApplicationSource;
class InputObserver;
class UserDefaults;
struct InputEvent;

// Watches every key press of the session and hands the ones that concern a snippet keyword to
// the main thread, where the matcher, the expander and the keyword store do the work.
//
// Keys are observed on a thread of their own ("com.vantu.penwick.snippet-tap"), which never
// touches the matcher: it decides from the tap state alone whether a key is of interest (the
// trigger, any key while a keyword is collected, the panel keys while suggestions show, every
// key, release and keyboard marker while an expansion types) and posts it to the main thread in
// arrival order. After a keyword, what the user types belongs to the expansion (TypingHold),
// which holds it and types it after the expanded text. Observation
// takes nothing from the application typed in; the panel keys are taken from it by a grab that
// exists only while the panel shows. The observation thread and the main thread never keep or
// log what the user types: the only copy is the matcher's 32-character buffer.
//
// Stopped until start(); pause() (the preference turned off) keeps the observation but ignores
// every key until start() again. The app shell starts it when the user is signed in and stops
// it at sign-out and when quitting; the settings start and pause it.
class SnippetService final : public QObject, public SnippetExpansionControl {
    Q_OBJECT
public:
    struct Collaborators {
        UserDefaults* defaults = nullptr;
        Scheduler* scheduler = nullptr;
        NotificationCenter* notifications = nullptr;
        // Makes the key observation (one per start).
        std::function<std::unique_ptr<InputObserver>(const QString& threadName)> makeObserver;
        // Reports application switches, which end a keyword being typed.
        FrontmostApplicationSource* frontmost = nullptr;
        // Whether the session lets the program watch and type into other applications.
        bool crossApplicationInput = false;
        SnippetExpander::Collaborators expander;
    };

    static constexpr const char* TapThreadName = "com.vantu.penwick.snippet-tap";

    explicit SnippetService(Collaborators collaborators, QObject* parent = nullptr);
    ~SnippetService() override;

    SnippetStore& store() { return *m_store; }
    // For the template store, which keeps the cache in step (held weakly there).
    std::shared_ptr<SnippetStore> sharedStore() const { return m_store; }
    SnippetExpander& expander() { return *m_expander; }
    SnippetTapState& tapState() { return m_tapState; }
    TypingHold& typing() { return *m_typing; }

    void start() override;
    void pause() override;
    void stop();
    void updateTriggerPrefix(const QString& prefix) override;
    void hideSuggestions() override;

    bool isRunning() const { return m_isRunning; }
    bool isPaused() const { return m_isPaused; }
    // True exactly while keys are being observed.
    bool eventTapActive() const { return m_eventTapActive; }

    // One forwarded key on the main thread: its virtual key and what it typed (absent for keys
    // that type nothing).
    void handleKey(int virtualKey, const std::optional<QString>& characters);
    void resetCollectionForModifier();
    void resetCollectionForAppSwitch();

signals:
    void eventTapActiveChanged(bool active);

private:
    // Runs on the observation thread for every key and button press.
    void onObserved(const InputEvent& event);
    // Hands `event` to the main thread: to the running expansion, or else to dispatch().
    void forward(const InputEvent& event);
    // One key or click on the main thread, for the matcher, the panel and the expander.
    void dispatch(const InputEvent& event);
    // A key an expansion types again, for the matcher alone: the keyword it ends, if any.
    std::optional<SnippetMatcher::Match> feedTypedKey(const InputEvent& event);
    // Once an expansion is over: the keys that waited for the matcher.
    void takeKeysAfterExpansion();
    void post(std::function<void(SnippetService&)> action);
    void setEventTapActive(bool active);
    void cancelIdle() { m_expander->cancelIdleExpansion(); }
    static quint16 codeFor(const QString& prefix);

    Collaborators m_c;
    SnippetTapState m_tapState;
    std::shared_ptr<SnippetStore> m_store;
    // Before the expander, which holds it.
    std::unique_ptr<TypingHold> m_typing;
    std::unique_ptr<SnippetExpander> m_expander;
    std::unique_ptr<InputObserver> m_observer;
    QMetaObject::Connection m_frontmostConnection;
    bool m_isRunning = false;
    bool m_isPaused = false;
    bool m_eventTapActive = false;
    // While the keys that waited during an expansion go through: the panel follows only the
    // last of them.
    bool m_takingWaitingKeys = false;
    // Read by the observation thread: false while paused or stopped.
    std::atomic<bool> m_tapEnabled{false};
    // Keys forwarded so far; touched only by the observation thread.
    quint64 m_forwarded = 0;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace penwick
