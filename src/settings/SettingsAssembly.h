#pragma once

#include <memory>

namespace penwick {

class ActivationTracker;
class AnalyticsService;
class Clock;
class DailyActivityTracker;
class Scheduler;
class SettingsManager;
class UserDefaults;
class WhatsNewService;

// The settings services, built from their collaborators: the settings manager, the activation
// and daily activity trackers and the "What's New" check. Building them only reads the user
// defaults. The app and the tests build them here alike.
struct SettingsAssembly {
    struct Collaborators {
        UserDefaults& defaults;
        // The days of the daily activity counts.
        const Clock& clock;
        // Where the settings manager runs what follows a change.
        Scheduler& mainThread;
    };

    explicit SettingsAssembly(const Collaborators& collaborators);
    ~SettingsAssembly();

    // Gives each service that reports to analytics the analytics service; each holds it weakly.
    void connectAnalytics(AnalyticsService* analytics) const;

    const std::shared_ptr<SettingsManager> settings;
    const std::shared_ptr<ActivationTracker> activation;
    const std::shared_ptr<DailyActivityTracker> dailyActivity;
    const std::shared_ptr<WhatsNewService> whatsNew;
};

} // namespace penwick
