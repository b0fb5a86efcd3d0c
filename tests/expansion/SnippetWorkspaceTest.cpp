// The keyword store follows the workspace manager's current template store.
#include "expansion/SnippetStore.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "model/Template.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "support/LogCapture.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

TEST(SnippetWorkspaceTest, FollowsTheManagersCurrentTemplateStore) {
    test::LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    TemplatesAssembly templates(scheduler, defaults, notifications);
    OpenedStore opened;
    opened.container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                        ModelConfiguration::inMemory());
    WorkspaceManager manager(std::move(opened), templates.storeFactory(), defaults);
    auto store = TemplatesAssembly::currentStore(manager);
    ASSERT_NE(store, nullptr);
    auto seeded = store->modelContext().fetch<Template>();
    ASSERT_FALSE(seeded.empty()) << "the manager seeds an empty library";
    seeded.front()->setSnippetKeyword(QStringLiteral("hello"));
    store->modelContext().save();

    SnippetStore snippets(notifications, scheduler);
    snippets.followWorkspaces(manager);
    EXPECT_EQ(snippets.modelContext(), &store->modelContext());
    EXPECT_EQ(snippets.orgId(), std::nullopt);
    EXPECT_TRUE(snippets.matcher.cache.contains("hello"));
    EXPECT_TRUE(log.contains("orgId=personal"));
}

} // namespace
