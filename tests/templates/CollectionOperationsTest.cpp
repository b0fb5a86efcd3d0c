// Creating, editing, deleting, duplicating and reordering collections, and the starter library.

#include "TemplatesTestSupport.h"

using namespace penwick;
using namespace penwick::test;

namespace {

class CollectionOperationsTest : public TemplatesTest {
protected:
    static std::vector<qint64> orders(const TemplateCategoryList& items) {
        std::vector<qint64> out;
        for (const auto& item : items) {
            out.push_back(item->sortOrder());
        }
        return out;
    }
};

TEST_F(CollectionOperationsTest, NewCollectionsGoAfterTheHighestOrder) {
    auto store = makeStore();
    const auto first = store->addCategory(QString(), QStringLiteral("zz"), QStringLiteral("#1"));
    ASSERT_EQ(first.outcome, ChangeOutcome::saved);
    EXPECT_EQ(first.record->sortOrder(), 0);
    EXPECT_EQ(first.record->name(), QString()); // any name is taken as it is
    EXPECT_FALSE(first.record->isExpanded());
    EXPECT_EQ(first.record->syncState(), SyncState::local);
    EXPECT_EQ(m_analytics.events().back().second,
              (QVariantMap{{"category_id", TemplateStore::analyticsId(*first.record)},
                           {"category_count", qint64(1)}}));

    first.record->setSortOrder(7);
    collection(QStringLiteral("One"), 1);
    store->fetchCategories();
    EXPECT_EQ(store->addCategory(QStringLiteral(" Next "), {}, {}).record->sortOrder(), 8);
    EXPECT_TRUE(m_log.lines(QStringLiteral("app")).isEmpty());
}

TEST_F(CollectionOperationsTest, RenamingTrimsStampsAndLogsNoName) {
    auto work = collection(QStringLiteral("Private clients"), 0);
    auto store = makeStore();
    m_log.clear();
    EXPECT_EQ(store->updateCategory(work, QStringLiteral(" \n "), QStringLiteral("FF0000"),
                                    QStringLiteral("00FF00")),
              ChangeOutcome::unchanged);
    EXPECT_EQ(m_log.lines(QStringLiteral("app")),
              QStringList{QStringLiteral("Update category skipped — empty name")});
    EXPECT_EQ(work->colorHex(), QStringLiteral("34C759"));

    m_log.clear();
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(store->updateCategory(work, QStringLiteral("  VIP clients\n"),
                                        QStringLiteral("FF0000"), QStringLiteral("00FF00")),
                  ChangeOutcome::saved);
        EXPECT_EQ(work->syncVersion(), round);
    }
    EXPECT_EQ(work->name(), QStringLiteral("VIP clients"));
    EXPECT_EQ(work->syncState(), SyncState::pendingUpload);
    EXPECT_EQ(work->updatedAt(), m_clock.currentDateTime());
    const QString line = QStringLiteral("Updated category {category=%1, color=FF0000}")
                             .arg(TemplateStore::analyticsId(*work));
    EXPECT_EQ(m_log.lines(QStringLiteral("app")), (QStringList{line, line}));
    EXPECT_EQ(eventNames().last(), QStringLiteral("Category Edited"));
}

TEST_F(CollectionOperationsTest, DeletingTakesTheTemplatesAlong) {
    auto work = collection(QStringLiteral("Work"), 0, {"a", "b", "c"});
    collection(QStringLiteral("Keep"), 1, {"k"});
    auto store = makeStore();
    const QString id = TemplateStore::analyticsId(*work);
    m_log.clear();
    EXPECT_EQ(store->deleteCategory(work), ChangeOutcome::saved);
    EXPECT_EQ(names(store->categories()), QStringList{QStringLiteral("Keep")});
    EXPECT_EQ(context().fetchCount(Template::entityDescription()), 1);
    EXPECT_EQ(m_log.lines(QStringLiteral("app")),
              QStringList{QStringLiteral("Deleted category {category=%1, templates=3}").arg(id)});
    EXPECT_EQ(m_analytics.events().back().second,
              (QVariantMap{{"category_id", id}, {"template_count", qint64(3)}}));
}

TEST_F(CollectionOperationsTest, BulkDeleteTakesOnlyListedCollections) {
    auto refunds = collection(QStringLiteral("Refunds"), 0, {"r"});
    auto shipping = collection(QStringLiteral("Shipping"), 1, {"s"});
    auto org = collection(QStringLiteral("Org"), 2, {}, QStringLiteral("org-1"));
    auto store = makeStore();
    m_log.clear();
    EXPECT_EQ(store->bulkDeleteCategories({org->persistentModelID()}), ChangeOutcome::unchanged);
    EXPECT_EQ(store->bulkDuplicateCategories({org->persistentModelID()}), ChangeOutcome::unchanged);
    EXPECT_EQ(store->bulkDeleteCategories({}), ChangeOutcome::unchanged);
    EXPECT_TRUE(m_log.lines().isEmpty());

    store->setSearchText(QStringLiteral("ref"));
    EXPECT_EQ(
        store->bulkDeleteCategories({refunds->persistentModelID(), shipping->persistentModelID()}),
        ChangeOutcome::saved);
    EXPECT_EQ(names(store->categories()), QStringList{QStringLiteral("Shipping")});
    EXPECT_EQ(m_log.lines(QStringLiteral("app")),
              QStringList{QStringLiteral("Bulk deleted categories {count=1}")});
}

TEST_F(CollectionOperationsTest, DuplicatesFollowTheLastCollectionWithTheirTemplatesInOrder) {
    auto a = collection(QStringLiteral("A"), 0, {"five", "two"});
    titled(*a, QStringLiteral("five"))->setSortOrder(5);
    titled(*a, QStringLiteral("two"))->setSortOrder(2);
    titled(*a, QStringLiteral("two"))->setSnippetKeyword(QStringLiteral("kw"));
    titled(*a, QStringLiteral("two"))->setBody(QStringLiteral("two words"));
    auto b = collection(QStringLiteral("B"), 1);
    collection(QStringLiteral("C"), 4);
    auto store = makeStore();
    m_log.clear();

    EXPECT_EQ(store->bulkDuplicateCategories({b->persistentModelID(), a->persistentModelID()}),
              ChangeOutcome::saved);
    EXPECT_EQ(names(store->categories()),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                           QStringLiteral("A (Copy)"), QStringLiteral("B (Copy)")}));
    EXPECT_EQ(orders(store->categories()), (std::vector<qint64>{0, 1, 4, 5, 6}));
    const auto copy = store->categories().at(3);
    EXPECT_EQ(titles(copy->sortedTemplates()), (QStringList{"two (Copy)", "five (Copy)"}));
    const auto two = copy->sortedTemplates().at(0);
    EXPECT_EQ(two->sortOrder(), 0);
    EXPECT_EQ(copy->sortedTemplates().at(1)->sortOrder(), 1);
    EXPECT_FALSE(two->snippetKeyword());
    EXPECT_EQ(two->wordCount(), 2);
    EXPECT_EQ(two->charCount(), 9);
    EXPECT_EQ(m_log.lines(QStringLiteral("app")),
              QStringList{QStringLiteral("Bulk duplicated categories {count=2}")});
}

TEST_F(CollectionOperationsTest, DraggingCollectionsRenumbersThem) {
    struct Case {
        std::size_t dragged;
        std::size_t target;
        QStringList expected;
    };
    const Case cases[] = {{0, 2, {"B", "C", "A", "D"}}, {3, 1, {"A", "D", "B", "C"}}};
    for (const Case& c : cases) {
        m_container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                       ModelConfiguration::inMemory());
        for (const char* name : {"A", "B", "C", "D"}) {
            collection(QString::fromLatin1(name), 10 * (name[0] - 'A'));
        }
        auto store = makeStore();
        const auto list = store->categories();
        EXPECT_EQ(store->reorderCategories(list[c.dragged], list[c.target]), ChangeOutcome::saved);
        EXPECT_EQ(names(store->categories()), c.expected);
        EXPECT_EQ(orders(store->categories()), (std::vector<qint64>{0, 1, 2, 3}));
        EXPECT_EQ(store->reorderCategories(list[0], list[0]), ChangeOutcome::unchanged);
    }
}

TEST_F(CollectionOperationsTest, SeedingCreatesTheFourStarters) {
    auto store = makeStore();
    store->seedDefaultContent();
    EXPECT_TRUE(store->categories().empty()); // inserted only
    store->save();
    store->fetchCategories();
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
    const auto categories = store->categories();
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
        const auto& starter = *templates[0];
        EXPECT_EQ(starter.title(), QString::fromLatin1(expected[i].title));
        EXPECT_EQ(starter.body().toUtf8().size(), expected[i].bodyBytes);
        EXPECT_EQ(starter.sortOrder(), 0);
        EXPECT_FALSE(starter.richBody());
        EXPECT_FALSE(starter.snippetKeyword());
        EXPECT_EQ(starter.usageCount(), 0);
        EXPECT_TRUE(starter.versions().empty());
        // The counts describe the body.
        EXPECT_EQ(starter.wordCount(), LibraryText::wordCount(starter.body()));
        EXPECT_GT(starter.wordCount(), 10);
    }
    EXPECT_TRUE(m_log.lines(QStringLiteral("app")).isEmpty());
    EXPECT_TRUE(m_analytics.events().empty());
}

} // namespace
