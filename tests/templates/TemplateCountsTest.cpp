// The library's counts and pinned list, which the store works out without reading every
// template, give what reading every template gives, through every kind of change.

#include "TemplatesTestSupport.h"

#include <algorithm>
#include <functional>

using namespace penwick;
using namespace penwick::test;

namespace {

class TemplateCountsTest : public TemplatesTest {
protected:
    // What reading every template says: each published collection's templates, and the pinned
    // ones collection by collection in sortOrder.
    struct Truth {
        std::vector<qint64> counts;
        qint64 total = 0;
        QStringList pinned;
    };
    static Truth readEverything(ModelContext& context, const TemplateCategoryList& published) {
        Truth truth;
        const auto all = context.fetch<Template>();
        for (const auto& category : published) {
            TemplateList members;
            std::copy_if(all.begin(), all.end(), std::back_inserter(members),
                         [&](const auto& item) { return item->category() == category; });
            truth.counts.push_back(qint64(members.size()));
            truth.total += qint64(members.size());
            std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
                return a->sortOrder() < b->sortOrder();
            });
            for (const auto& item : members) {
                if (item->isPinned()) {
                    truth.pinned << item->title();
                }
            }
        }
        return truth;
    }

    static void expectTruth(TemplateStore& store, ModelContext& context) {
        const TemplateCategoryList published = store.categories();
        std::vector<qint64> counts;
        for (const auto& category : published) {
            counts.push_back(store.templateCount(*category));
        }
        const Truth truth = readEverything(context, published);
        EXPECT_EQ(counts, truth.counts);
        EXPECT_EQ(store.totalTemplateCount(), truth.total);
        EXPECT_EQ(titles(store.pinnedTemplates()), truth.pinned);
    }

    static std::shared_ptr<Template> find(ModelContext& context, const QString& title) {
        for (const auto& item : context.fetch<Template>()) {
            if (item->title() == title) {
                return item;
            }
        }
        return nullptr;
    }
};

// The store reads a library saved earlier (a start), so no collection has read its templates;
// each step changes it, saved or not, and the counts must keep to what the records say.
TEST_F(TemplateCountsTest, CountsAndPinnedListMatchReadingEveryTemplateThroughEachChange) {
    collection(QStringLiteral("First"), 0,
               {QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3")});
    collection(QStringLiteral("Second"), 1, {QStringLiteral("s1"), QStringLiteral("s2")});
    collection(QStringLiteral("Empty"), 2);
    collection(QStringLiteral("Theirs"), 0, {QStringLiteral("o1"), QStringLiteral("o2")},
               QStringLiteral("org-1"));
    for (const char* title : {"f3", "f1", "s2", "o1"}) {
        find(context(), QString::fromUtf8(title))->setIsPinned(true);
    }
    find(context(), QStringLiteral("f1"))->setIsFavorite(true);
    context().save();

    // A start: the records come from the store, not from the context that wrote them.
    ModelContext started(*m_container);
    auto store = std::make_shared<TemplateStore>(started, std::nullopt, m_defaults, m_notifications,
                                                 TemplateStore::ListTiming::onFirstRead);
    ASSERT_EQ(
        names(store->categories()),
        (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Empty")}));
    const auto category = [&](int index) { return store->categories()[std::size_t(index)]; };

    using Step = std::function<void()>;
    const std::vector<std::pair<const char*, Step>> steps{
        {"as stored", [] {}},
        {"an unsaved new template",
         [&] {
             auto item =
                 Template::create(QStringLiteral("new"), {}, 0, 0, -1, category(1), std::nullopt);
             item->setIsPinned(true);
             started.insert(item);
         }},
        {"saved", [&] { store->save(); }},
        {"an unsaved delete", [&] { started.remove(find(started, QStringLiteral("f2"))); }},
        {"an unsaved move", [&] { find(started, QStringLiteral("f3"))->setCategory(category(2)); }},
        {"an unsaved unpin", [&] { find(started, QStringLiteral("s2"))->setIsPinned(false); }},
        {"saved again", [&] { store->save(); }},
        {"moved by the store",
         [&] { store->moveTemplate(find(started, QStringLiteral("s1")), category(0)); }},
        {"a deleted collection", [&] { store->deleteCategory(category(1)); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        // Another part of the program announces what it changed, as the helper panel does.
        m_notifications.post(QString::fromLatin1(TemplateStore::kTemplateDidChange), {});
        expectTruth(*store, started);
        // A context that reads the file afresh agrees once the change is saved.
        if (!started.hasChanges()) {
            ModelContext fresh(*m_container);
            auto again =
                std::make_shared<TemplateStore>(fresh, std::nullopt, m_defaults, m_notifications);
            expectTruth(*again, fresh);
        }
    }
}

} // namespace
