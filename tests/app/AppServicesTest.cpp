#include "app/AppServices.h"

#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "settings/DailyActivityTracker.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

using namespace penwick;

// The composition root builds every service over the environment it is given, so the app's
// wiring runs here on a test's defaults and virtual time; building configures and writes nothing.
TEST(AppServices, BuildsEveryServiceOverTheGivenEnvironment) {
    UserDefaults defaults;
    VirtualScheduler scheduler;
    defaults.setValue(QStringLiteral("snippetExpansionEnabled"), false);
    const QStringList stored = defaults.keys();

    const AppServices services({defaults, scheduler, scheduler});
    EXPECT_EQ(defaults.keys(), stored);
    EXPECT_FALSE(services.settings.settings->snippetExpansionEnabled());
    services.settings.dailyActivity->recordTemplateUse();
    EXPECT_EQ(services.settings.dailyActivity->lastDateString(),
              DailyActivityTracker::dayString(scheduler.currentDateTime()));
    EXPECT_FALSE(services.telemetry.analytics->isConfigured());
    EXPECT_FALSE(services.telemetry.crashReporting->isConfigured());
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "nothing was started";
}
