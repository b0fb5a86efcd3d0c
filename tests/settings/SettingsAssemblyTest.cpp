#include "settings/SettingsAssembly.h"

#include "foundation/VirtualScheduler.h"
#include "settings/ActivationTracker.h"
#include "settings/DailyActivityTracker.h"
#include "settings/SettingsManager.h"
#include "settings/WhatsNewService.h"

#include "RecordingAnalytics.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

// The settings services as the app builds them: over the defaults, clock and scheduler given,
// reading and writing nothing else, and reporting to analytics only once connected.
TEST(SettingsAssembly, ServicesUseTheCollaboratorsGiven) {
    test::LogCapture log;
    UserDefaults defaults;
    VirtualScheduler scheduler;
    defaults.setValue(QStringLiteral("helperWickEnabled"), false);
    const QStringList stored = defaults.keys();

    const SettingsAssembly assembly({defaults, scheduler, scheduler});
    EXPECT_EQ(defaults.keys(), stored) << "building only reads";
    EXPECT_FALSE(assembly.settings->helperWickEnabled());

    assembly.dailyActivity->recordEdit();
    EXPECT_EQ(assembly.dailyActivity->lastDateString(),
              DailyActivityTracker::dayString(scheduler.currentDateTime()));

    test::RecordingAnalytics analytics;
    assembly.settings->setHelperWickEnabled(true);
    EXPECT_TRUE(analytics.events().empty());
    assembly.connectAnalytics(&analytics.service);
    EXPECT_EQ(assembly.activation->analyticsService(), &analytics.service);
    EXPECT_EQ(assembly.whatsNew->analyticsService(), &analytics.service);
    assembly.settings->setHelperWickEnabled(false);
    EXPECT_EQ(analytics.events().size(), 1u);
}

} // namespace
