// Templates, collections, versions, translations and embedding rows in the store.

#include "ModelTestSupport.h"

#include "model/FloatVectorCodec.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/TemplateEmbedding.h"
#include "model/TemplateTranslation.h"
#include "model/TemplateVersion.h"

#include <functional>

using namespace penwick;
using namespace penwick::test;

namespace {

TemplateContent plain(const QString& body) {
    return {body, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

class TemplateModels : public ModelTest {};

TEST_F(TemplateModels, NewTemplateStartsWithItsCreationValues) {
    auto category =
        TemplateCategory::create(QStringLiteral("Work"), QStringLiteral("34C759"),
                                 QStringLiteral("2EAD4F"), false, 2, QStringLiteral("org"));
    auto t = Template::create(QStringLiteral("Hi"), plain(QStringLiteral("Hello")), 1, 5, 0,
                              category, QStringLiteral("org"));
    EXPECT_EQ(t->currentVersion(), 0);
    EXPECT_EQ(t->usageCount(), 0);
    EXPECT_EQ(t->syncVersion(), 0);
    EXPECT_FALSE(t->lastUsed());
    EXPECT_FALSE(t->isFavorite());
    EXPECT_FALSE(t->isPinned());
    EXPECT_EQ(t->syncState(), SyncState::local);
    EXPECT_TRUE(t->versions().empty());
    EXPECT_TRUE(t->translations().empty());
    EXPECT_EQ(t->createdAt(), m_clock.currentDateTime());
    EXPECT_EQ(t->category(), category);
    EXPECT_EQ(category->templates().size(), 1u);
    EXPECT_EQ(t->content(), plain(QStringLiteral("Hello")));
    EXPECT_EQ(category->syncState(), SyncState::local);
    EXPECT_FALSE(category->updatedAt());

    auto other = Template::create(QStringLiteral("Hi"), plain(QStringLiteral("Hello")), 0, 0, 0,
                                  nullptr, std::nullopt);
    EXPECT_NE(other->stableId(), t->stableId());
    // Equal fields are still two records, and the store keeps both with one stableId.
    other->setStableId(t->stableId());
    context().insert(category);
    context().insert(other);
    context().save();
    EXPECT_EQ(context().fetch<Template>().size(), 2u);
}

// Each kind of field a template writes: the same value again changes nothing and tells nobody,
// another value tells its observers once and is what the store reads back.
TEST_F(TemplateModels, AWriteTellsAndSavesOnlyAChange) {
    struct Case {
        const char* name;
        Template::Property property;
        std::function<void(Template&)> same;
        std::function<void(Template&)> other;
        std::function<bool(const Template&)> holdsOther;
    };
    const std::vector<Case> cases{
        {"title", Template::Title, [](Template& t) { t.setTitle(QStringLiteral("T")); },
         [](Template& t) { t.setTitle(QStringLiteral("U")); },
         [](const Template& t) { return t.title() == QStringLiteral("U"); }},
        {"count", Template::UsageCount, [](Template& t) { t.setUsageCount(0); },
         [](Template& t) { t.setUsageCount(4); },
         [](const Template& t) { return t.usageCount() == 4; }},
        {"flag", Template::IsPinned, [](Template& t) { t.setIsPinned(false); },
         [](Template& t) { t.setIsPinned(true); }, [](const Template& t) { return t.isPinned(); }},
        {"optional text set", Template::SnippetKeyword,
         [](Template& t) { t.setSnippetKeyword(std::nullopt); },
         [](Template& t) { t.setSnippetKeyword(QStringLiteral("sig")); },
         [](const Template& t) { return t.snippetKeyword() == QStringLiteral("sig"); }},
        {"optional text taken away", Template::OrgId,
         [](Template& t) { t.setOrgId(QStringLiteral("org")); },
         [](Template& t) { t.setOrgId(std::nullopt); },
         [](const Template& t) { return !t.orgId(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = context().insert(Template::create(QStringLiteral("T"), plain(QStringLiteral("B")),
                                                   0, 0, 0, nullptr, QStringLiteral("org")));
        context().save();
        int told = 0;
        auto handle = t->observe(c.property, [&] { ++told; });
        c.same(*t);
        EXPECT_EQ(told, 0);
        EXPECT_FALSE(context().hasChanges());
        c.other(*t);
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(c.holdsOther(*t));
        context().save();
        auto other = freshContext();
        const auto stored = other->record(t->persistentModelID());
        ASSERT_TRUE(stored);
        EXPECT_TRUE(c.holdsOther(static_cast<const Template&>(*stored)));
    }
}

TEST_F(TemplateModels, RestoredRecordsKeepStoredValuesOverFreshDefaults) {
    auto t = context().insert(
        Template::create(QStringLiteral("T"), plain(QString()), 0, 0, 0, nullptr, std::nullopt));
    auto v = TemplateVersion::create(t, 3, std::nullopt, QStringLiteral("body"),
                                     QStringLiteral("title"), std::nullopt, std::nullopt);
    auto row = std::make_shared<TemplateEmbedding>();
    row->setTemplateId(t->stableId());
    row->setVectorNative(encodeFloatVector({1, 2, 3}));
    row->setDimension(5); // disagrees with the blob; the blob wins
    context().insert(row);
    context().save();
    const QDateTime created = t->createdAt();
    const QUuid rowId = row->id();

    m_clock.advanceSeconds(86400);
    auto other = freshContext();
    auto stored = other->fetch<Template>().front();
    EXPECT_EQ(stored->createdAt(), created);
    EXPECT_EQ(stored->stableId(), t->stableId());
    auto version = stored->versions().front();
    EXPECT_EQ(version->createdAt(), created);
    EXPECT_EQ(version->versionNumber(), 3);
    EXPECT_FALSE(version->richBody());
    EXPECT_FALSE(version->changeNote());
    EXPECT_FALSE(version->orgId());
    EXPECT_EQ(version->syncState(), SyncState::local);
    auto storedRow = other->fetch<TemplateEmbedding>().front();
    EXPECT_EQ(storedRow->id(), rowId);
    EXPECT_EQ(storedRow->updatedAt(), created);
    EXPECT_EQ(decodeFloatVector(storedRow->vectorNative()).size(), 3u);
    EXPECT_TRUE(storedRow->vectorEnglish().isEmpty());
}

TEST_F(TemplateModels, SortedTemplatesOrderBySortOrderAndKeepTies) {
    auto category = context().insert(TemplateCategory::create(QStringLiteral("C"), QString(),
                                                              QString(), false, 0, std::nullopt));
    EXPECT_TRUE(category->sortedTemplates().empty());
    for (const auto& [title, order] :
         std::vector<std::pair<QString, int>>{{QStringLiteral("three"), 3},
                                              {QStringLiteral("first one"), 1},
                                              {QStringLiteral("second one"), 1},
                                              {QStringLiteral("two"), 2},
                                              {QStringLiteral("negative"), -4}}) {
        Template::create(title, plain(QString()), 0, 0, order, category, std::nullopt);
    }
    context().save();
    auto other = freshContext();
    for (const auto& source : {category, other->fetch<TemplateCategory>().front()}) {
        std::vector<QString> titles;
        for (const auto& t : source->sortedTemplates()) {
            titles.push_back(t->title());
        }
        EXPECT_EQ(titles,
                  (std::vector<QString>{QStringLiteral("negative"), QStringLiteral("first one"),
                                        QStringLiteral("second one"), QStringLiteral("two"),
                                        QStringLiteral("three")}));
    }
}

TEST_F(TemplateModels, DeletingACollectionDeletesTemplatesVersionsAndTranslations) {
    auto category =
        TemplateCategory::create(QStringLiteral("C"), QString(), QString(), false, 0, std::nullopt);
    for (int i = 0; i < 3; ++i) {
        auto t =
            Template::create(QString::number(i), plain(QString()), 0, 0, i, category, std::nullopt);
        for (int n = 1; n <= 2; ++n) {
            TemplateVersion::create(t, n, std::nullopt, QString(), QString(), std::nullopt,
                                    std::nullopt);
        }
        auto translation = std::make_shared<TemplateTranslation>();
        translation->setParentTemplate(t);
        translation->setLanguageCode(QStringLiteral("de"));
    }
    context().insert(category);
    context().save();

    auto other = freshContext();
    auto stored = other->fetch<TemplateCategory>().front();
    // Deleting one version leaves its template with one version fewer.
    auto firstTemplate = stored->sortedTemplates().front();
    other->remove(firstTemplate->versions().front());
    EXPECT_EQ(firstTemplate->versions().size(), 1u);
    other->remove(stored);
    other->save();

    auto check = freshContext();
    EXPECT_EQ(check->fetchCount(TemplateCategory::entityDescription()), 0);
    EXPECT_EQ(check->fetchCount(Template::entityDescription()), 0);
    EXPECT_EQ(check->fetchCount(TemplateVersion::entityDescription()), 0);
    EXPECT_EQ(check->fetchCount(TemplateTranslation::entityDescription()), 0);
}

TEST_F(TemplateModels, VersionsFollowTheirTemplate) {
    auto orphan = context().insert(TemplateVersion::create(nullptr, 1, std::nullopt, QString(),
                                                           QString(), std::nullopt, std::nullopt));
    auto t = context().insert(
        Template::create(QStringLiteral("T"), plain(QString()), 0, 0, 0, nullptr, std::nullopt));
    EXPECT_TRUE(t->versions().empty());
    // Numbers need not be unique.
    auto a = TemplateVersion::create(t, 2, std::nullopt, QString(), QString(), std::nullopt,
                                     std::nullopt);
    auto b = TemplateVersion::create(t, 2, std::nullopt, QString(), QString(), std::nullopt,
                                     std::nullopt);
    EXPECT_EQ(t->versions().size(), 2u);
    context().save();
    context().remove(t);
    context().save();
    auto left = freshContext()->fetch<TemplateVersion>();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->persistentModelID(), orphan->persistentModelID());
}

TEST_F(TemplateModels, EmbeddingRowsHaveRandomOwnersUntilAssigned) {
    TemplateEmbedding a;
    TemplateEmbedding b;
    EXPECT_NE(a.templateId(), b.templateId());
    EXPECT_NE(a.id(), a.templateId());
    EXPECT_EQ(a.updatedAt(), m_clock.currentDateTime());
    EXPECT_FALSE(a.needsReindex());
    EXPECT_EQ(a.modelVersion(), 0);
}

} // namespace
