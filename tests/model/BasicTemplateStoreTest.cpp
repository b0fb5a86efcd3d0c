// The starter library and the collection list of the basic template store.

#include "ModelTestSupport.h"

#include "foundation/UserDefaults.h"
#include "model/BasicTemplateStore.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceAssembly.h"

using namespace penwick;
using namespace penwick::test;

namespace {

class BasicTemplateStoreTest : public ModelTest {};

TEST_F(BasicTemplateStoreTest, SeedsFourStarterCollectionsWithOneTemplateEach) {
    BasicTemplateStore store(context(), std::nullopt);
    EXPECT_TRUE(store.categories().empty());
    store.seedDefaultContent();
    store.save();
    store.fetchCategories();

    struct Expected {
        const char* name;
        const char* color;
        const char* header;
        const char* title;
        int bodyBytes;
    };
    const Expected expected[] = {{"Greetings", "34C759", "2EAD4F", "Welcome Greeting", 111},
                                 {"Follow-ups", "007AFF", "2B6CB8", "Follow-up Check", 150},
                                 {"General", "FF9500", "CC7700", "Thank You Note", 127},
                                 {"Meetings", "AF52DE", "8944AB", "Meeting Summary", 131}};
    const auto categories = store.categories();
    ASSERT_EQ(categories.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& category = categories[i];
        EXPECT_EQ(category->name(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(category->colorHex(), QString::fromLatin1(expected[i].color));
        EXPECT_EQ(category->headerColorHex(), QString::fromLatin1(expected[i].header));
        EXPECT_EQ(category->sortOrder(), qint64(i));
        EXPECT_TRUE(category->isExpanded());
        EXPECT_FALSE(category->orgId());
        const auto templates = category->templates();
        ASSERT_EQ(templates.size(), 1u);
        EXPECT_EQ(templates[0]->title(), QString::fromLatin1(expected[i].title));
        EXPECT_EQ(templates[0]->body().toUtf8().size(), expected[i].bodyBytes);
        EXPECT_FALSE(templates[0]->richBody());
        EXPECT_EQ(templates[0]->wordCount(), 0);
    }
}

TEST_F(BasicTemplateStoreTest, ListsOnlyItsWorkspaceAndLogsAFailedSave) {
    context().insert(TemplateCategory::create(QStringLiteral("Org"), QString(), QString(), false, 0,
                                              QStringLiteral("o1")));
    context().insert(TemplateCategory::create(QStringLiteral("Mine"), QString(), QString(), false,
                                              1, std::nullopt));
    context().save();
    EXPECT_EQ(BasicTemplateStore(context(), std::nullopt).categories().front()->name(),
              QStringLiteral("Mine"));
    EXPECT_EQ(BasicTemplateStore(context(), QStringLiteral("o1")).categories().front()->name(),
              QStringLiteral("Org"));

    ModelContainer readOnly(WorkspaceManager::modelSchema(), ModelConfiguration::inMemory(false));
    BasicTemplateStore store(readOnly.mainContext(), std::nullopt);
    store.seedDefaultContent();
    store.save();
    const QStringList lines = logLines(QStringLiteral("app"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to save templates {error=")));
}

TEST_F(BasicTemplateStoreTest, ACollectionListThatCannotBeReadIsEmptyAndReported) {
    context().insert(TemplateCategory::create(QStringLiteral("Mine"), QString(), QString(), false,
                                              1, std::nullopt));
    context().save();
    m_container->database().exec(
        QStringLiteral("ALTER TABLE \"TemplateCategory\" RENAME TO \"away\""));
    BasicTemplateStore store(context(), std::nullopt);
    EXPECT_TRUE(store.categories().empty());
    const auto entries = SystemLog::shared().store().entriesSince(0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, LogType::error);
    EXPECT_EQ(entries[0].category, QStringLiteral("app"));
    EXPECT_TRUE(entries[0].message.startsWith(
        QStringLiteral("Fetching the collections failed — the list stays empty {error=")))
        << entries[0].message.toStdString();
}

TEST_F(BasicTemplateStoreTest, ManagerRunsOnItWithoutAStyleStore) {
    UserDefaults defaults;
    const WorkspaceAssembly workspace({std::move(m_container), false},
                                      WorkspaceAssembly::basicStoreFactory(), defaults);
    WorkspaceManager& manager = *workspace.manager;
    EXPECT_EQ(manager.currentStore()->categories().size(), 4u);
    EXPECT_EQ(manager.currentStyleStore(), nullptr);
    manager.switchWorkspace(Workspace::teamPlaceholder());
    EXPECT_EQ(manager.currentStore()->categories().size(), 4u);
}

} // namespace
