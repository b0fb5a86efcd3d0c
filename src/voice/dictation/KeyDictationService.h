#pragma once

#include "foundation/Scheduler.h"
#include "platform/input/ActivationKeyTap.h"
#include "settings/Preferences.h"
#include "settings/SettingsServiceControls.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class UserDefaults;

// Watches the dictation activation key in every application and turns its presses into
// gestures for quick dictation. With Caps Lock every press is one tap (and Caps Lock is taken
// from the application in front). With the Globe key's stand-in, a press held past 0.2 s is a
// hold (reported when the 0.2 s pass and again at the release), two short presses whose
// releases are at most 0.4 s apart are a double tap that starts toggle mode, and so is one short
// press that no second one follows within those 0.4 s (the settings promise "Tap to dictate");
// the next press ends it with another double tap. A press combined with another key, or followed
// by another key before the 0.4 s pass, is no gesture. Escape
// pressed anywhere is reported through onEscape while it runs.
//
// The key tap runs on its own thread and hands each event to the main thread, where everything
// here runs. start() does nothing unless the preference "capsLockDictationEnabled" is on and keys
// of other applications can be watched (the session's form of the accessibility permission).
class KeyDictationService : public QObject, public KeyDictationControl {
    Q_OBJECT
public:
    static constexpr double kDoubleTapThreshold = 0.4;
    static constexpr double kHoldDelay = 0.2;
    // Where the Globe key's stand-in is named (an X keysym name); XF86Fn or Control_R when unset.
    static inline const QString kSubstituteKeyPreference =
        QStringLiteral("dictationGlobeSubstituteKey");

    struct Collaborators {
        ActivationKeyTap& tap;
        Scheduler& mainThread;
        UserDefaults& defaults;
        // Whether keys of other applications may be watched and posted.
        std::function<bool()> isTrusted;
    };

    explicit KeyDictationService(Collaborators collaborators, QObject* parent = nullptr);
    ~KeyDictationService() override;

    std::function<void(PWDictationActivationInteraction)> onTap;
    std::function<void()> onPrewarm;
    std::function<void()> onEscape;

    void start() override;
    void stop() override;
    void updateActivationKey(PWDictationActivationKey key) override { activationKeyChanged(key); }
    void activationKeyChanged(PWDictationActivationKey key);
    void resetGestureState();
    bool isRunning() const { return m_isRunning; }

    // One event of the key tap, on the main thread (the tap's events arrive here).
    void handle(const ActivationKeyEvent& event);

private:
    ActivationKeys keysFor(PWDictationActivationKey key) const;
    void handleKeyDown();
    void handleKeyUp();
    void cancelSingleTap();
    void report(PWDictationActivationInteraction interaction);

    ActivationKeyTap& m_tap;
    Scheduler& m_scheduler;
    UserDefaults& m_defaults;
    std::function<bool()> m_isTrusted;
    bool m_isRunning = false;
    // Events of an earlier run still on their way are dropped.
    std::shared_ptr<quint64> m_run = std::make_shared<quint64>(0);
    std::optional<MonoTime> m_lastQuickTapTime;
    std::optional<MonoTime> m_keyDownTime;
    TimerId m_holdDelayWork = 0;
    // A lone quick tap starts toggle mode once no second one followed it.
    TimerId m_singleTapWork = 0;
    bool m_isHoldMode = false;
    bool m_isToggleMode = false;
    // Another key went down while the activation key was held.
    bool m_combined = false;
};

} // namespace penwick
