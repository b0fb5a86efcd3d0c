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
