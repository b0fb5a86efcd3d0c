// Creating, using, deleting, autosaving, versioning and reverting templates.

#include "TemplatesTestSupport.h"

#include "model/TemplateVersion.h"
#include "settings/ActivationTracker.h"
#include "settings/DailyActivityTracker.h"
#include "templates/SnippetKeywordCache.h"

using namespace penwick;
using namespace penwick::test;

namespace {

struct RecordingCache final : SnippetKeywordCache {
    void updateCache(const Template& item) override {
        updates << item.snippetKeyword().value_or(QStringLiteral("<none>"));
    }
    QStringList updates;
};

class TemplateLifecycleTest : public TemplatesTest {
protected:
    TemplateContent body(const QString& text) {
        TemplateContent content;
        content.body = text;
        return content;
    }
    QVariantMap lastEvent(const QString& name) const {
        for (auto it = m_analytics.events().rbegin(); it != m_analytics.events().rend(); ++it) {
            if (it->first == name) {
                return it->second.value_or(QVariantMap());
            }
        }
        return {};
    }
};

TEST_F(TemplateLifecycleTest, AddingPutsTheTemplateFirstAndRefusesBlankTitles) {
    auto work = collection(QStringLiteral("Work"), 0,
                           {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    titled(*work, QStringLiteral("c"))->setSortOrder(5);
    context().save();
    auto store = makeStore();

    for (const QString& blank :
         {QStringLiteral("   "), QStringLiteral("\t"), QStringLiteral("\u00A0\u3000")}) {
        EXPECT_EQ(store->addTemplate(work, blank, body(QStringLiteral("x"))).outcome,
                  ChangeOutcome::unchanged);
    }
    EXPECT_EQ(m_log.count(QStringLiteral("Blocked addTemplate — empty title")), 3);
    EXPECT_EQ(work->templates().size(), 3u);
    EXPECT_EQ(titled(*work, QStringLiteral("c"))->sortOrder(), 5);

    const auto added =
        store->addTemplate(work, QStringLiteral("  Padded "),
                           body(QStringLiteral("one,  two\nthree")), QStringLiteral(""));
    ASSERT_EQ(added.outcome, ChangeOutcome::saved);
    const auto& item = *added.record;
    EXPECT_EQ(item.title(), QStringLiteral("  Padded "));
    EXPECT_EQ(item.sortOrder(), 0);
    EXPECT_EQ(item.wordCount(), 3);
    EXPECT_EQ(item.charCount(), 15);
    EXPECT_EQ(item.snippetKeyword(), QStringLiteral(""));
    EXPECT_EQ(item.syncState(), SyncState::local);
    EXPECT_EQ(item.syncVersion(), 0);
    EXPECT_TRUE(item.versions().empty());
    EXPECT_EQ(titled(*work, QStringLiteral("a"))->sortOrder(), 1);
    EXPECT_EQ(titled(*work, QStringLiteral("b"))->sortOrder(), 2);
    EXPECT_EQ(titled(*work, QStringLiteral("c"))->sortOrder(), 6);
    EXPECT_EQ(lastEvent(QStringLiteral("Template Created")),
              (QVariantMap{{"template_id", TemplateStore::analyticsId(*added.record)},
                           {"category_id", TemplateStore::analyticsId(*work)},
                           {"has_snippet", true},
                           {"has_rich_body", false},
                           {"word_count", qint64(3)},
                           {"char_count", qint64(15)},
                           {"source", "main_app"},
                           {"is_org_template", false}}));
    EXPECT_EQ(TemplateStore::analyticsId(item).size(), 64);
    EXPECT_FALSE(TemplateStore::analyticsId(item).contains(QStringLiteral("Padded")));
    // A line break is content.
    EXPECT_EQ(store->addTemplate(work, QStringLiteral("\n"), {}).outcome, ChangeOutcome::saved);
}

TEST_F(TemplateLifecycleTest, AddingSeveralIsAddingEachInTurnWithOneSave) {
    auto work = collection(QStringLiteral("Work"), 0, {QStringLiteral("a"), QStringLiteral("b")});
    auto store = makeStore();
    int posted = 0;
    const auto observer = m_notifications.observe(
        QString::fromLatin1(TemplateStore::kTemplateDidChange), [&](const QVariant&) { ++posted; });
    const auto added = store->addTemplates(
        work, {{QStringLiteral("x"), body(QStringLiteral("one two")), QStringLiteral("xk")},
               {QStringLiteral(" "), {}, std::nullopt},
               {QStringLiteral("y"), {}, std::nullopt}});
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].outcome, ChangeOutcome::saved);
    EXPECT_FALSE(added[1].record);
    EXPECT_EQ(added[1].outcome, ChangeOutcome::unchanged);
    EXPECT_EQ(titles(work->sortedTemplates()), (QStringList{"y", "x", "a", "b"}));
    EXPECT_EQ(added[0].record->snippetKeyword(), QStringLiteral("xk"));
    EXPECT_EQ(added[0].record->wordCount(), 2);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(eventNames(), (QStringList{QStringLiteral("Template Created"),
                                         QStringLiteral("Template Created")}));
    EXPECT_EQ(m_log.count(QStringLiteral("Blocked addTemplate — empty title")), 1);
}

TEST_F(TemplateLifecycleTest, AddingCompletesTheActivationMilestone) {
    auto work = collection(QStringLiteral("Work"), 0);
    auto store = makeStore();
    auto activation = std::make_shared<ActivationTracker>(m_defaults);
    store->setActivationTracker(activation);
    store->addTemplate(work, QStringLiteral("First"), {});
    EXPECT_TRUE(activation->completedMilestones().contains(ActivationMilestone::templateCreated));
}

TEST_F(TemplateLifecycleTest, UsesAreCountedWithoutAnEditStamp) {
    auto work = collection(QStringLiteral("Work"), 0, {QStringLiteral("Reply")});
    auto store = makeStore();
    auto daily = std::make_shared<DailyActivityTracker>(m_defaults, m_clock);
    store->setActivityTracker(daily);
    auto item = titled(*work, QStringLiteral("Reply"));

    store->recordTemplateUse(item, QStringLiteral("editor_copy"));
    EXPECT_EQ(lastEvent(QStringLiteral("Template Used")).value("usage_count"), qint64(1));
    m_clock.advanceSeconds(60);
    store->recordTemplateUse(item, QStringLiteral("helperwick_paste"));
    EXPECT_EQ(lastEvent(QStringLiteral("Template Used")),
              (QVariantMap{{"template_id", TemplateStore::analyticsId(*item)},
                           {"usage_count", qint64(2)},
                           {"source", "helperwick_paste"}}));
    EXPECT_EQ(item->lastUsed(), m_clock.currentDateTime());
    EXPECT_FALSE(item->updatedAt());
    EXPECT_EQ(item->syncState(), SyncState::local);
    EXPECT_EQ(item->syncVersion(), 0);
    EXPECT_EQ(daily->templatesUsedToday(), 2);
}

TEST_F(TemplateLifecycleTest, AutosaveAndVersionsStampEveryWrite) {
    auto work = collection(QStringLiteral("Work"), 0, {QStringLiteral("Reply")});
    auto store = makeStore();
    auto cache = std::make_shared<RecordingCache>();
    store->setKeywordCache(cache);
    auto daily = std::make_shared<DailyActivityTracker>(m_defaults, m_clock);
    store->setActivityTracker(daily);
    auto item = titled(*work, QStringLiteral("Reply"));

    // Identical content is still written and stamped.
    EXPECT_EQ(store->autosaveTemplate(item, item->title(), item->content(), std::nullopt),
              ChangeOutcome::saved);
    EXPECT_EQ(item->syncVersion(), 1);
    EXPECT_EQ(item->syncState(), SyncState::pendingUpload);
    EXPECT_EQ(item->updatedAt(), m_clock.currentDateTime());
    EXPECT_EQ(store->autosaveTemplate(item, QStringLiteral(" "), body(QStringLiteral("x")),
                                      QStringLiteral("kw")),
              ChangeOutcome::unchanged);
    EXPECT_TRUE(m_log.contains(QStringLiteral("Blocked autosaveTemplate — empty title")));
    EXPECT_EQ(item->body(), QStringLiteral("Body of Reply"));

    for (int i = 1; i <= 3; ++i) {
        store->saveVersion(item, i == 3 ? QString() : QStringLiteral("Reply v%1").arg(i),
                           body(QStringLiteral("Text e\u0301 %1").arg(i)), QStringLiteral("rv"),
                           i == 2 ? std::optional<QString>(QString()) : std::nullopt);
    }
    EXPECT_EQ(item->currentVersion(), 3);
    EXPECT_EQ(item->title(), QString()); // a version is saved even without a title
    EXPECT_EQ(item->charCount(), 8);
    EXPECT_EQ(item->syncVersion(), 4);
    std::vector<qint64> numbers;
    for (const auto& version : item->versions()) {
        numbers.push_back(version->versionNumber());
    }
    EXPECT_EQ(numbers, (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(item->versions().at(1)->changeNote(), QString());
    EXPECT_EQ(lastEvent(QStringLiteral("Template Edited")),
              (QVariantMap{{"template_id", TemplateStore::analyticsId(*item)},
                           {"edit_type", "versioned"},
                           {"word_count_delta", qint64(0)},
                           {"char_count_delta", qint64(0)},
                           {"has_change_note", false},
                           {"version_number", qint64(3)}}));
    EXPECT_EQ(daily->editsToday(), 3);
    EXPECT_EQ(cache->updates, (QStringList{QStringLiteral("<none>"), QStringLiteral("rv"),
                                           QStringLiteral("rv"), QStringLiteral("rv")}));
}

TEST_F(TemplateLifecycleTest, RevertWritesOnlyWhenSomethingDiffers) {
    auto work = collection(QStringLiteral("Work"), 0, {QStringLiteral("Reply")});
    auto store = makeStore();
    auto cache = std::make_shared<RecordingCache>();
    store->setKeywordCache(cache);
    auto item = titled(*work, QStringLiteral("Reply"));
    item->setTitle(QStringLiteral("Caf\u00E9"));
    context().save();

    EditorSnapshot snapshot = EditorSnapshot::of(*item);
    snapshot.title = QStringLiteral("Cafe\u0301");
    snapshot.currentVersion = 9;
    EXPECT_EQ(store->revertTemplate(item, snapshot), ChangeOutcome::unchanged);
    EXPECT_TRUE(
        m_log.contains(QStringLiteral("revertTemplate skipped — fields already match snapshot")));
    EXPECT_EQ(item->syncVersion(), 0);

    snapshot.snippetKeyword = QStringLiteral("reply");
    EXPECT_EQ(store->revertTemplate(item, snapshot), ChangeOutcome::saved);
    EXPECT_EQ(item->snippetKeyword(), QStringLiteral("reply"));
    EXPECT_EQ(item->syncVersion(), 1);
    EXPECT_EQ(item->currentVersion(), 0);
    EXPECT_TRUE(item->versions().empty());
    EXPECT_EQ(cache->updates, QStringList{QStringLiteral("reply")});
    EXPECT_TRUE(m_log.contains(QStringLiteral("Reverted template to snapshot")));
}

TEST_F(TemplateLifecycleTest, DeletingTakesTheVersionsAndLogsNoTitle) {
    auto work = collection(QStringLiteral("Work"), 0, {QStringLiteral("Secret plans")});
    auto store = makeStore();
    auto item = titled(*work, QStringLiteral("Secret plans"));
    store->saveVersion(item, item->title(), item->content(), QStringLiteral("plans"));
    item->setIsPinned(true);
    item->setUsageCount(4);
    const QString id = TemplateStore::analyticsId(*item);
    m_log.clear();

    EXPECT_EQ(store->deleteTemplate(item), ChangeOutcome::saved);
    EXPECT_TRUE(work->templates().empty());
    EXPECT_EQ(context().fetchCount(TemplateVersion::entityDescription()), 0);
    EXPECT_EQ(m_log.lines(QStringLiteral("app")),
              QStringList{QStringLiteral("Deleted template {template=%1}").arg(id)});
    EXPECT_EQ(lastEvent(QStringLiteral("Template Deleted")),
              (QVariantMap{{"template_id", id},
                           {"was_pinned", true},
                           {"usage_count", qint64(4)},
                           {"had_snippet", true},
                           {"is_bulk", false}}));
    EXPECT_EQ(store->deleteTemplate(item), ChangeOutcome::unchanged);
}

} // namespace
