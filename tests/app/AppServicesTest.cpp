#include "app/AppServices.h"

#include "accounts/AuthService.h"
#include "accounts/NetworkMonitor.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "model/WorkspaceManager.h"
#include "settings/DailyActivityTracker.h"
#include "styles/StyleStore.h"
#include "styles/StylesAssembly.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"

#include <gtest/gtest.h>

using namespace penwick;

// The composition root builds every service over the environment and backends it is given, so
// the app's wiring runs here on a test's defaults, virtual time and in-memory backends; building
// configures, starts and sends nothing.
TEST(AppServices, BuildsEveryServiceOverTheGivenEnvironmentAndStartsNothing) {
    UserDefaults defaults;
    VirtualScheduler scheduler;
    defaults.setValue(QStringLiteral("snippetExpansionEnabled"), false);
    const QStringList stored = defaults.keys();

    const AppEnvironment environment{defaults, scheduler, scheduler};
    const AppServices services(environment, AppBackends::inMemory(environment));
    // The one preference building writes: the default styles were seeded into the new library.
    QStringList written = defaults.keys();
    written.removeOne(QString::fromLatin1(StyleStore::kDefaultsSeededKey));
    EXPECT_EQ(written, stored) << "building wrote no other preference";
    services.analytics.settings.dailyActivity->recordTemplateUse();
    EXPECT_EQ(services.analytics.settings.dailyActivity->lastDateString(),
              DailyActivityTracker::dayString(scheduler.currentDateTime()));
    EXPECT_FALSE(services.analytics.telemetry.analytics->isConfigured());
    EXPECT_FALSE(services.analytics.telemetry.crashReporting->isConfigured());
    EXPECT_EQ(services.auth.accounts.auth->authState(), AuthState::loading);
    EXPECT_FALSE(services.auth.accounts.auth->isListening()) << "the listener starts on first show";
    EXPECT_FALSE(services.platform.networkMonitor->isStarted());

    // The workspace manager opened and seeded the library with the template library's store.
    const auto store = TemplatesAssembly::currentStore(*services.workspace.manager);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->categories().empty());
    EXPECT_EQ(services.workspace.manager->currentWorkspace(), Workspace::personal());
    // ... and the writing styles with theirs.
    const auto styles = StylesAssembly::currentStore(*services.workspace.manager);
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(styles->styles().size(), 4u);
}
