// The store itself: its workspace, preferences, save, remembered selection, counts, and how the
// workspace manager builds it.

#include "TemplatesTestSupport.h"

#include "model/WorkspaceAssembly.h"
#include "platform/store/StoreError.h"
#include "templates/TemplatesAssembly.h"

#include <QSignalSpy>

using namespace penwick;
using namespace penwick::test;

namespace {

class TemplateStoreTest : public TemplatesTest {};

TEST_F(TemplateStoreTest, ListsOnlyTheCollectionsOfItsWorkspace) {
    collection(QStringLiteral("Org"), 0, {}, QStringLiteral("o1"));
    collection(QStringLiteral("Mine B"), 2);
    collection(QStringLiteral("Mine A"), 1);
    collection(QStringLiteral("Other org"), 3, {}, QStringLiteral("o2"));
    EXPECT_EQ(names(makeStore()->categories()),
              (QStringList{QStringLiteral("Mine A"), QStringLiteral("Mine B")}));
    EXPECT_EQ(names(makeStore(QStringLiteral("o1"))->categories()),
              QStringList{QStringLiteral("Org")});
}

TEST_F(TemplateStoreTest, SortModeComesFromThePreferenceOnce) {
    struct Case {
        QVariant stored;
        TemplateSortMode expected;
    };
    const Case cases[] = {
        {QVariant(), TemplateSortMode::manual},
        {QStringLiteral("recentlyUsed"), TemplateSortMode::recentlyUsed},
        {QStringLiteral("alphabeticalZA"), TemplateSortMode::alphabeticalZA},
        {QStringLiteral("RecentlyUsed"), TemplateSortMode::manual},
        {qint64(3), TemplateSortMode::manual},
    };
    for (const Case& c : cases) {
        m_defaults.remove(QStringLiteral("templateSortMode"));
        if (c.stored.isValid()) {
            m_defaults.setValue(QStringLiteral("templateSortMode"), c.stored);
        }
        EXPECT_EQ(makeStore()->sortMode(), c.expected) << c.stored.toString().toStdString();
    }
    auto store = makeStore();
    store->setSortMode(TemplateSortMode::mostUsed);
    EXPECT_EQ(m_defaults.value(QStringLiteral("templateSortMode")), QVariant(qint64(3)));
    TemplatePreferences::setSortMode(m_defaults, TemplateSortMode::mostUsed);
    EXPECT_EQ(makeStore()->sortMode(), TemplateSortMode::mostUsed);
    EXPECT_EQ(store->filterMode(), TemplateFilterMode::all);
}

TEST_F(TemplateStoreTest, EqualWritesNotifyNobody) {
    collection(QStringLiteral("Work"), 0, {QStringLiteral("Hello")});
    auto store = makeStore();
    QSignalSpy search(store.get(), &TemplateStore::searchTextChanged);
    QSignalSpy categories(store.get(), &TemplateStore::categoriesChanged);
    QSignalSpy selected(store.get(), &TemplateStore::selectedCategoryChanged);
    QSignalSpy sort(store.get(), &TemplateStore::sortModeChanged);

    store->setSearchText(QString());
    store->setSearchText(QStringLiteral("he"));
    store->setSearchText(QStringLiteral("he"));
    EXPECT_EQ(search.count(), 1);
    store->fetchCategories();
    EXPECT_EQ(categories.count(), 0);
    store->setSelectedCategory(store->categories().front());
    store->setSelectedCategory(store->categories().front());
    store->setSelectedCategory(nullptr);
    EXPECT_EQ(selected.count(), 2);
    store->setSortMode(TemplateSortMode::manual);
    EXPECT_EQ(sort.count(), 0);
}

TEST_F(TemplateStoreTest, ASaveThatFailsIsReportedAndNotAnnounced) {
    auto work = collection(QStringLiteral("Work"), 0, {QStringLiteral("Hello")});
    auto store = makeStore();
    int posted = 0;
    const auto observer = m_notifications.observe(
        QString::fromLatin1(TemplateStore::kTemplateDidChange), [&](const QVariant& payload) {
            EXPECT_FALSE(payload.isValid());
            ++posted;
        });

    EXPECT_EQ(store->addTemplate(work, QStringLiteral("Saved"), {}).outcome, ChangeOutcome::saved);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(store->saveError());

    failWrites();
    m_log.clear();
    m_analytics.clear();
    QSignalSpy errors(store.get(), &TemplateStore::saveErrorChanged);
    const auto added = store->addTemplate(work, QStringLiteral("Lost"), {});
    EXPECT_EQ(added.outcome, ChangeOutcome::notSaved);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(store->saveError(),
              StoreError(StoreError::SaveFailed, {}).userMessage()); // shown as it is
    EXPECT_EQ(errors.count(), 1);
    const QStringList lines = m_log.lines(QStringLiteral("app"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to save templates {error=")));
    // Nothing claims the template was created.
    EXPECT_TRUE(eventNames().isEmpty());

    // The change stays pending and goes out with the next save that succeeds.
    allowWrites();
    EXPECT_TRUE(store->save());
    EXPECT_FALSE(store->saveError());
    EXPECT_EQ(posted, 2);
    ModelContext fresh(*m_container);
    EXPECT_EQ(fresh.fetchCount(Template::entityDescription()), 3);
}

TEST_F(TemplateStoreTest, RemembersTheOpenCollectionByNamePerWorkspace) {
    collection(QStringLiteral("Caf\u00E9"), 0);
    collection(QStringLiteral("Work"), 1);
    auto store = makeStore();
    store->setSelectedCategory(store->categories().at(0));
    store->setShowFavoritesOnly(true);
    store->saveSelection(QStringLiteral("personal"));
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("selectedCollection_personal")),
              QStringLiteral("Caf\u00E9"));
    EXPECT_EQ(m_defaults.boolValue(QStringLiteral("showFavorites_personal")), true);

    store->setSelectedCategory(nullptr);
    store->setShowFavoritesOnly(false);
    store->saveSelection(QStringLiteral("org-1"));
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("selectedCollection_org-1")));
    EXPECT_EQ(m_defaults.boolValue(QStringLiteral("showFavorites_org-1")), false);

    auto next = makeStore();
    next->restoreSelection(QStringLiteral("personal"));
    EXPECT_EQ(next->selectedCategory(), next->categories().at(0));
    EXPECT_TRUE(next->showFavoritesOnly());
    next->restoreSelection(QStringLiteral("never-saved"));
    EXPECT_EQ(next->selectedCategory(), nullptr);
    EXPECT_FALSE(next->showFavoritesOnly());

    // Another spelling of the same text finds it; another case does not.
    m_defaults.setValue(QStringLiteral("selectedCollection_personal"),
                        QStringLiteral("Cafe\u0301"));
    next->restoreSelection(QStringLiteral("personal"));
    EXPECT_EQ(next->selectedCategory(), next->categories().at(0));
    m_defaults.setValue(QStringLiteral("selectedCollection_personal"), QStringLiteral("work"));
    next->restoreSelection(QStringLiteral("personal"));
    EXPECT_EQ(next->selectedCategory(), nullptr);
}

TEST_F(TemplateStoreTest, CountsFollowTheLibrary) {
    EXPECT_EQ(makeStore()->totalTemplateCount(), 0);
    collection(QStringLiteral("A"), 0, {QStringLiteral("1"), QStringLiteral("2")});
    collection(QStringLiteral("B"), 1);
    auto c = collection(QStringLiteral("C"), 2,
                        {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                         QStringLiteral("6"), QStringLiteral("7")});
    auto store = makeStore();
    EXPECT_EQ(store->totalTemplateCount(), 7);

    QSignalSpy total(store.get(), &TemplateStore::totalTemplateCountChanged);
    store->addTemplate(c, QStringLiteral("8"), {});
    EXPECT_EQ(store->totalTemplateCount(), 8);
    EXPECT_EQ(total.count(), 1);

    // A template another part of the program saved and announced counts too.
    Template::create(QStringLiteral("9"), {}, 0, 0, 9, c, std::nullopt);
    context().save();
    m_notifications.post(QString::fromLatin1(TemplateStore::kTemplateDidChange));
    EXPECT_EQ(store->totalTemplateCount(), 9);
}

TEST_F(TemplateStoreTest, ACollectionListThatCannotBeReadIsEmptyAndReported) {
    collection(QStringLiteral("Mine"), 0);
    m_container->database().exec(
        QStringLiteral("ALTER TABLE \"TemplateCategory\" RENAME TO \"away\""));
    auto store = makeStore();
    EXPECT_TRUE(store->categories().empty());
    const QStringList lines = m_log.lines(QStringLiteral("app"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(
        QStringLiteral("Fetching the collections failed — the list stays empty {error=")));
}

TEST_F(TemplateStoreTest, AnOpenCollectionThatIsDeletedIsClosed) {
    collection(QStringLiteral("Keep"), 0);
    collection(QStringLiteral("Drop"), 1);
    auto store = makeStore();
    store->setSelectedCategory(store->categories().at(1));
    store->deleteCategory(store->categories().at(1));
    EXPECT_EQ(store->selectedCategory(), nullptr);
}

TEST_F(TemplateStoreTest, TheWorkspaceManagerRunsOnItAndSeedsAnEmptyLibrary) {
    TemplatesAssembly templates(m_clock, m_defaults, m_notifications);
    const WorkspaceAssembly workspace({std::move(m_container), false}, templates.storeFactory(),
                                      m_defaults);
    WorkspaceManager& manager = *workspace.manager;
    auto store = TemplatesAssembly::currentStore(manager);
    ASSERT_TRUE(store);
    EXPECT_EQ(names(store->categories()),
              (QStringList{QStringLiteral("Greetings"), QStringLiteral("Follow-ups"),
                           QStringLiteral("General"), QStringLiteral("Meetings")}));
    EXPECT_EQ(manager.currentStyleStore(), nullptr);

    // A switch builds a new store with the manager's services.
    auto analytics =
        std::shared_ptr<AnalyticsService>(std::shared_ptr<void>(), &m_analytics.service);
    manager.setAnalyticsService(analytics);
    manager.switchWorkspace(Workspace::teamPlaceholder());
    auto next = TemplatesAssembly::currentStore(manager);
    ASSERT_TRUE(next);
    EXPECT_NE(next, store);
    EXPECT_EQ(next->analyticsService(), analytics);
    EXPECT_EQ(next->categories().size(), 4u);
}

} // namespace
