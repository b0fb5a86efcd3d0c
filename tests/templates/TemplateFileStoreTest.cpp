// The library on a store file: what the store arranges is what the next start finds.

#include "TemplatesTestSupport.h"

#include <QTemporaryDir>

using namespace penwick;
using namespace penwick::test;

namespace {

class TemplateFileStoreTest : public TemplatesTest {};

TEST_F(TemplateFileStoreTest, OrderSurvivesARestart) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("penwick.store"));
    {
        auto container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                          ModelConfiguration::file(path));
        TemplateStore store(container->mainContext(), std::nullopt, m_defaults, m_notifications);
        auto work = store.addCategory(QStringLiteral("Work"), {}, {}).record;
        auto home = store.addCategory(QStringLiteral("Home"), {}, {}).record;
        for (const char* title : {"D", "C", "B", "A"}) {
            store.addTemplate(work, QString::fromLatin1(title), {});
        }
        const auto items = work->sortedTemplates(); // A B C D
        store.reorderTemplates(items[0], items[2], *work);
        store.reorderCategories(home, work);
        store.bulkMoveTemplates({items[3]->persistentModelID()}, home);
    }
    auto container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                      ModelConfiguration::file(path));
    TemplateStore store(container->mainContext(), std::nullopt, m_defaults, m_notifications);
    EXPECT_EQ(names(store.filteredCategories()),
              (QStringList{QStringLiteral("Home"), QStringLiteral("Work")}));
    EXPECT_EQ(titles(store.filteredTemplates(*store.categories().at(1))),
              (QStringList{"B", "C", "A"}));
    EXPECT_EQ(titles(store.filteredTemplates(*store.categories().at(0))), QStringList{"D"});
    EXPECT_EQ(store.totalTemplateCount(), 4);
}

} // namespace

namespace {

// Counts an earlier release stored ("1." and "-" counted as words) are mended as the library
// loads, once: later loads read the rule's mark and leave every template alone.
TEST_F(TemplateFileStoreTest, ALoadRecountsCountsOfAnEarlierRuleOnce) {
    const QString ruleKey = QLatin1String(TemplateStore::kCountRuleKey);
    makeStore();
    EXPECT_FALSE(m_defaults.contains(ruleKey)) << "a library in memory says nothing of the file";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("penwick.store"));
    const auto open = [&] {
        return std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                ModelConfiguration::file(path));
    };
    // What an earlier release stored: six words, and a character count to match.
    const auto storeOld = [&](ModelContext& context, const QString& title) {
        auto work = context.fetch<TemplateCategory>();
        auto category = work.empty() ? context.insert(TemplateCategory::create(
                                           QStringLiteral("Work"), QStringLiteral("34C759"),
                                           QStringLiteral("2EAD4F"), false, 0, std::nullopt))
                                     : work.front();
        TemplateContent content;
        content.body = QStringLiteral("Steps:\n1. Open it\n- done");
        context.insert(Template::create(title, content, 6, 99, 0, category, std::nullopt));
        context.save();
    };
    const auto counts = [](ModelContext& context, const QString& title) {
        for (const auto& item : context.fetch<Template>())
            if (item->title() == title)
                return std::tuple(item->wordCount(), item->charCount(), item->syncVersion());
        return std::tuple(qint64(-1), qint64(-1), qint64(-1));
    };
    {
        auto container = open();
        storeOld(container->mainContext(), QStringLiteral("Before"));
    }
    {
        auto container = open();
        TemplateStore store(container->mainContext(), std::nullopt, m_defaults, m_notifications);
    }
    {
        auto container = open();
        EXPECT_EQ(counts(container->mainContext(), QStringLiteral("Before")),
                  std::tuple(qint64(4), qint64(24), qint64(0)))
            << "recounted on disk, and a recount is no edit";
        EXPECT_EQ(m_defaults.intValue(ruleKey), TemplateStore::kCountRule);
        storeOld(container->mainContext(), QStringLiteral("After"));
    }
    auto container = open();
    TemplateStore store(container->mainContext(), std::nullopt, m_defaults, m_notifications);
    EXPECT_EQ(std::get<0>(counts(container->mainContext(), QStringLiteral("After"))), 6)
        << "a load under the current rule reads no template";
}

} // namespace
