#pragma once

#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class AnalyticsService;
class Clock;
class UserDefaults;

// Where a hint card appears: a small panel at the tray icon that never takes the focus, so the
// application the user works in keeps it.
class HintPresenter {
public:
    enum class Hint { templates, tools, voiceDictation };
    struct Actions {
        std::function<void()> primary;
        std::function<void()> close;
        std::function<void(bool enabled)> voiceToggled;
    };

    virtual ~HintPresenter() = default;
    virtual void showHint(Hint hint, bool voiceDictationEnabled, const Actions& actions) = 0;
    virtual void closeHint() = 0;
};

// Introduces the helper panel to new users with hint cards at the tray icon, shown while they
// work in another application: first pasting templates, then the AI tools, and ten minutes after
// the first launch voice dictation (which comes first once due). A card shows 20 seconds after
// the program stopped being the active application, stays until the user acts on it, closes it or
// opens the helper panel, and is never shown again after that.
//
// Main thread only. Time comes from the scheduler (the wait) and the clock (dates).
class HelperWickHintController : public QObject {
    Q_OBJECT
public:
    using Hint = HintPresenter::Hint;
    enum class DismissReason { clicked, userDismissed, helperWickOpened };

    static constexpr Duration IdleDelay = std::chrono::seconds(20);
    static constexpr qint64 VoiceHintAfterSeconds = 600;

    struct Collaborators {
        HintPresenter* presenter = nullptr;
        std::function<void()> openHelperWick;
        std::function<bool()> onboardingCompleted;
        Scheduler& scheduler;
        const Clock& clock;
        UserDefaults& defaults;
        NotificationCenter& notifications;
    };

    explicit HelperWickHintController(Collaborators collaborators, QObject* parent = nullptr);
    ~HelperWickHintController() override;

    std::shared_ptr<AnalyticsService> analyticsService;
    std::function<void(bool)> onToggleVoiceDictation;

    static QString rawValue(Hint hint);
    static QString rawValue(DismissReason reason);

    void start();
    void stop();
    // The program stopped, or started again, being the active application.
    void applicationDidResignActive();
    void applicationDidBecomeActive();

    std::optional<Hint> lastShownHint() const { return m_lastShownHint; }
    std::optional<Hint> nextHint() const;
    bool isVoiceHintEligible() const;
    void show(Hint hint);
    void dismiss(std::optional<DismissReason> reason);

private:
    void scheduleIdleCheck();
    void cancelIdleCheck();
    void markShown(Hint hint);
    qint64 secondsSinceFirstLaunch() const;
    QStringList hintsShown() const;

    Collaborators m_c;
    std::optional<TimerId> m_idleTask;
    bool m_isActive = true;
    bool m_cardShown = false;
    std::optional<Hint> m_lastShownHint;
    std::optional<QDateTime> m_lastShownAt;
    ObserverHandle m_didShowObserver;
};

} // namespace penwick
