#include "app/AppServices.h"
#include "app/RetrievalWiring.h"
#include "app/ShellAdapters.h"
#include "support/LogCapture.h"

#include "ai/RetrievalAssembly.h"
#include "ai/StyleEmbeddingService.h"
#include "ai/TemplateEmbeddingIndexer.h"
#include "model/Style.h"
#include "platform/store/ModelContext.h"
#include "styles/StyleChannelBinder.h"
#include "support/TaskTestUtil.h"

#include "accounts/AuthService.h"
#include "accounts/NetworkMonitor.h"
#include "expansion/SnippetService.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "model/WorkspaceManager.h"
#include "settings/DailyActivityTracker.h"
#include "styles/StyleStore.h"
#include "styles/StylesAssembly.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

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

// Dictation's Reply mode asks the composition root's retrieval services for the templates of the
// current workspace. Before the sign-in points the indexers at the library nothing is embedded and
// nothing is found; once the shell's ports have configured and started them, the template that
// answers the transcript comes back.
TEST(AppServices, DictationReplySourcesFindTheWorkspaceTemplatesOnceTheIndexersRan) {
    UserDefaults defaults;
    VirtualScheduler scheduler;
    const AppEnvironment environment{defaults, scheduler, scheduler};
    AppServices services(environment, AppBackends::inMemory(environment));
    const auto store = TemplatesAssembly::currentStore(*services.workspace.manager);
    ASSERT_NE(store, nullptr);
    ASSERT_FALSE(store->categories().empty());
    store->addTemplate(store->categories().front(), QStringLiteral("Refund issued"),
                       TemplateContent{QStringLiteral("Your refund for the damaged order has been "
                                                      "issued and reaches your card in 5 days.")});
    const DictationComposeSources sources =
        dictationComposeSources(*services.ai.retrieval, *services.workspace.manager);
    const QString transcript = QStringLiteral("refund for the damaged order");

    auto before = test::start(sources.replyCandidates(transcript));
    scheduler.runUntilIdle();
    ASSERT_TRUE(before->finished && !before->error);
    ASSERT_TRUE(before->value->has_value());
    EXPECT_TRUE((*before->value)->candidates.isEmpty());

    RetrievalShellWiring wiring(*services.ai.retrieval, *services.workspace.manager);
    for (EmbeddingIndexerPort* port : {&wiring.templateIndexer(), &wiring.styleIndexer()}) {
        port->stop();
        port->configure(std::nullopt);
        port->start();
    }
    // The indexers stop before the services go, and their loops end on the scheduler's turn.
    const auto stopIndexers = qScopeGuard([&] {
        services.ai.retrieval->stopEmbeddingIndexers();
        scheduler.runPending();
    });
    // The running indexers keep a timer of their own: step the clock instead of draining it.
    scheduler.advance(std::chrono::seconds(1));
    auto after = test::start(sources.replyCandidates(transcript));
    scheduler.runPending();
    ASSERT_TRUE(after->finished && !after->error);
    ASSERT_TRUE(after->value->has_value());
    ASSERT_FALSE((*after->value)->candidates.isEmpty());
    EXPECT_EQ((*after->value)->candidates.front().title, QStringLiteral("Refund issued"));
    EXPECT_TRUE(sources.detectLanguage(transcript).has_value());
    // Styled mode: an application no style is bound to gets no samples, which is not a failure.
    auto samples =
        test::start(sources.styleSamples(QStringLiteral("org.example.none"), transcript));
    scheduler.runPending();
    ASSERT_TRUE(samples->finished && !samples->error);
    ASSERT_TRUE(samples->value->has_value()) << "a workspace is open";
    EXPECT_TRUE((*samples->value)->isEmpty());
    // ... and the application a style is bound to gets that style's samples.
    const auto styles = StylesAssembly::currentStore(*services.workspace.manager);
    ASSERT_NE(styles, nullptr);
    const std::shared_ptr<Style> style = styles->styles().front();
    ASSERT_TRUE(StyleChannelBinder::addIfMissing(style, QStringLiteral("org.example.mail"),
                                                 QStringLiteral("Mail"), styles->modelContext()));
    styles->modelContext().save();
    auto bound = test::start(sources.styleSamples(QStringLiteral("org.example.mail"), transcript));
    scheduler.runPending();
    ASSERT_TRUE(bound->finished && !bound->error);
    ASSERT_TRUE(bound->value->has_value());
    EXPECT_FALSE((*bound->value)->isEmpty());
    EXPECT_EQ((*bound->value)->string(), StyleEmbeddingService::samplesText(*style).string());

    wiring.templateIndexer().stop();
    wiring.styleIndexer().stop();
    EXPECT_FALSE(services.ai.retrieval->templateIndexer->isRunning());
}

// The shell's set-up of snippet expansion reads the library into the keyword cache once, after
// the main window's first frame; a later set-up (after a change of workspace) reads it again. A
// start asked for before the frame counts as running and starts then, on the whole library.
TEST(AppServices, SnippetSetUpBuildsTheKeywordCacheOnceAfterTheFirstFrame) {
    UserDefaults defaults;
    VirtualScheduler scheduler;
    const AppEnvironment environment{defaults, scheduler, scheduler};
    AppServices services(environment, AppBackends::inMemory(environment));
    ASSERT_NE(services.platform.expansion.snippetService, nullptr);
    SnippetService& service = *services.platform.expansion.snippetService;
    ShellAdapters adapters(services);
    const test::LogCapture log;
    const auto rebuilds = [&log] {
        return log.lines().filter(QStringLiteral("Snippet cache rebuilt")).size();
    };
    SnippetServicePort& snippets = adapters.snippets();
    snippets.configure();
    snippets.start();
    EXPECT_EQ(rebuilds(), 0) << "nothing reads the library before the first frame";
    EXPECT_TRUE(snippets.isRunning());
    EXPECT_FALSE(service.isRunning());

    snippets.firstFrameDrawn();
    EXPECT_EQ(rebuilds(), 1);
    EXPECT_TRUE(service.isRunning());
    snippets.firstFrameDrawn();
    EXPECT_EQ(rebuilds(), 1);
    snippets.configure();
    EXPECT_EQ(rebuilds(), 2);
    snippets.stop();
    EXPECT_FALSE(snippets.isRunning());

    // Stopped before the frame, a start asked for earlier never happens.
    ShellAdapters later(services);
    later.snippets().start();
    later.snippets().stop();
    later.snippets().firstFrameDrawn();
    EXPECT_FALSE(service.isRunning());
}
