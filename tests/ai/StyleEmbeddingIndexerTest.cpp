#include "ai/StyleEmbeddingIndexer.h"
#include "ai/RetrievalAssembly.h"
#include "ai/RetrievalTestSupport.h"
#include "ai/StyleEmbeddingService.h"
#include "ai/StyleStableIdBackfill.h"
#include "ai/TemplateEmbeddingIndexer.h"
#include "ai/TemplateEmbeddingService.h"
#include "foundation/UserDefaults.h"
#include "platform/store/SqliteDatabase.h"

#include <chrono>

namespace penwick {
namespace {

using namespace std::chrono_literals;
using S = TemplateEmbeddingScript;

class StyleIndexerTest : public test::RetrievalStoreTest {
public:
    StyleIndexerTest() {
        indexer.setModelContext(&context());
        indexer.setEmbeddingService(service);
    }

    void TearDown() override {
        indexer.stop();
        m_clock.runUntilIdle();
    }

    void start() {
        indexer.start();
        m_clock.runPending();
    }

    std::shared_ptr<StyleEmbedding> savedRow(const std::shared_ptr<Style>& style) {
        for (const auto& row : saved<StyleEmbedding>()) {
            if (row->styleId() == style->stableId()) {
                return row;
            }
        }
        return nullptr;
    }

    QString idText(const std::shared_ptr<Style>& style) const {
        return style->stableId().toString(QUuid::WithoutBraces).toUpper();
    }

    std::shared_ptr<test::FakeEmbeddingProvider> provider =
        std::make_shared<test::FakeEmbeddingProvider>(m_clock);
    std::shared_ptr<StyleEmbeddingService> service =
        std::make_shared<StyleEmbeddingService>(provider, m_clock);
    StyleEmbeddingIndexer indexer{m_clock, m_clock};
};

TEST_F(StyleIndexerTest, AStyleWithSamplesGetsItsVectorInTheFirstSweep) {
    auto style = addStyle(QStringLiteral("Friendly"), {QStringLiteral("com.slack")},
                          {QStringLiteral("Hey there!"), QStringLiteral("Cheers")});
    auto empty = addStyle(QStringLiteral("Empty"), {}, {});
    start();
    const auto row = savedRow(style);
    ASSERT_TRUE(row);
    EXPECT_EQ(decodeFloatVector(row->vector()),
              HashedNgramEmbedder::embed(QStringLiteral("Hey there!\n---\nCheers"), S::latin));
    EXPECT_EQ(row->modelIdentifier(), QStringLiteral("Fake.latin.v1"));
    EXPECT_EQ(row->modelVersion(), 1);
    EXPECT_EQ(row->dimension(), HashedNgramEmbedder::kDimension);
    EXPECT_FALSE(row->needsReindex());
    EXPECT_FALSE(savedRow(empty));
    EXPECT_TRUE(
        m_log.contains(QStringLiteral("StyleEmbeddingIndexer diffSweep mutated "
                                      "{createdPlaceholders=1, reflagged=0, totalStyles=2}")));
    EXPECT_TRUE(indexer.isSleeping());

    // An edit through the style store's stamp is embedded at the next sweep.
    m_clock.advance(10s);
    auto sample = StyleSample::create(style, QByteArray(), 5);
    sample->setAttributedText(AttributedText(QStringLiteral("Talk soon")));
    context().insert(sample);
    style->setUpdatedAt(m_clock.currentDateTime());
    context().save();
    m_clock.advance(20s);
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("StyleEmbeddingIndexer re-flagging via updatedAt {diffMs=10000, "
                       "name=Friendly, rowUpdated=")));
    EXPECT_EQ(provider->embedded.last(), QStringLiteral("Hey there!\n---\nCheers\n---\nTalk soon"));

    indexer.stop();
    EXPECT_FALSE(indexer.isRunning());
    EXPECT_FALSE(m_log.contains(QStringLiteral("StyleEmbeddingIndexer.stop")));
}

TEST_F(StyleIndexerTest, AStyleOfBlankSamplesIsMarkedDoneOnce) {
    auto blank =
        addStyle(QStringLiteral("Blank"), {}, {QStringLiteral("  "), QStringLiteral("\n")});
    start();
    m_clock.advance(90s);
    const auto row = savedRow(blank);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->modelVersion(), 1);
    EXPECT_EQ(row->modelIdentifier(), QStringLiteral("Fake.latin.v1"));
    EXPECT_TRUE(row->vector().isEmpty());
    EXPECT_FALSE(row->needsReindex());
    EXPECT_EQ(m_log.count(QStringLiteral("StyleEmbeddingIndexer skipped — style has no embeddable "
                                         "content {name=Blank, styleId=") +
                          idText(blank)),
              1);
    EXPECT_TRUE(provider->embedded.isEmpty());
    indexer.stop();
}

TEST_F(StyleIndexerTest, EditsDuringEmbeddingFailuresAndModelChangesAreHandledAsForTemplates) {
    provider->latency = 10ms;
    provider->failingWords << QStringLiteral("poison");
    auto style = addStyle(QStringLiteral("Warm"), {}, {QStringLiteral("Thanks a lot")});
    auto bad = addStyle(QStringLiteral("Bad"), {}, {QStringLiteral("poison")});
    start();
    m_clock.advance(5ms);
    style->setUpdatedAt(m_clock.currentDateTime()); // edited while its vector is computed
    context().save();
    m_clock.advance(600s);

    EXPECT_EQ(provider->callsFor(QStringLiteral("Thanks a lot")), 2);
    const int attempts = provider->callsFor(QStringLiteral("poison"));
    EXPECT_GE(attempts, 3);
    EXPECT_LE(attempts, 6);
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("StyleEmbeddingIndexer embed failed — clearing needsReindex to "
                       "break retry loop {error=embeddingFailed(scriptCode: latin), "
                       "styleId=") +
        idText(bad)));

    provider->revision = 2;
    m_clock.advance(30s);
    EXPECT_EQ(savedRow(style)->modelIdentifier(), QStringLiteral("Fake.latin.v2"));
    EXPECT_TRUE(
        m_log.contains(QStringLiteral("StyleEmbeddingIndexer flagged for model change {count=1}")));
    indexer.stop();
}

TEST_F(StyleIndexerTest, RowsOfDeletedStylesAreDeleted) {
    auto kept = addStyle(QStringLiteral("Kept"), {}, {QStringLiteral("a")});
    auto gone = addStyle(QStringLiteral("Gone"), {}, {QStringLiteral("b")});
    start();
    context().remove(gone);
    context().save();
    m_clock.advance(30s);
    EXPECT_TRUE(savedRow(kept));
    EXPECT_EQ(saved<StyleEmbedding>().size(), 1u);
    EXPECT_TRUE(m_log.contains(QStringLiteral("StyleEmbeddingIndexer deleted orphan embeddings "
                                              "{deleted=1, liveStyles=1, totalEmbeddings=2}")));
    indexer.stop();
}

class StyleMigrationTest : public test::RetrievalStoreTest {
public:
    UserDefaults defaults;
};

TEST_F(StyleMigrationTest, EachRunsOnceUntilItsFlagIsRemoved) {
    StyleStableIdBackfill::run(context(), defaults);
    StyleStableIdBackfill::resetEmbeddings(context(), defaults);
    EXPECT_EQ(
        m_log.lines(QStringLiteral("ai")),
        (QStringList{
            QStringLiteral("StyleStableIdBackfill complete {count=0}"),
            QStringLiteral("StyleStableIdBackfill cleared stale StyleEmbedding rows {count=0}")}));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("styleStableIdBackfillRanV1")), true);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("styleEmbeddingResetRanV1")), true);

    auto personal = addStyle(QStringLiteral("Mine"), {}, {QStringLiteral("a")});
    auto team =
        addStyle(QStringLiteral("Team"), {}, {QStringLiteral("b")}, QStringLiteral("org-1"));
    addStyleRow(personal, {1, 0}, QStringLiteral("m"));
    addStyleRow(team, {1, 0}, QStringLiteral("m"));
    m_log.clear();
    StyleStableIdBackfill::run(context(), defaults);
    StyleStableIdBackfill::resetEmbeddings(context(), defaults);
    EXPECT_TRUE(m_log.lines(QStringLiteral("ai")).isEmpty());
    EXPECT_EQ(saved<StyleEmbedding>().size(), 2u);

    for (const QString& key : RetrievalAssembly::userScopedKeys()) {
        defaults.remove(key);
    }
    StyleStableIdBackfill::resetEmbeddings(context(), defaults);
    EXPECT_TRUE(saved<StyleEmbedding>().empty());
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("StyleStableIdBackfill cleared stale StyleEmbedding rows {count=2}")));
}

TEST_F(StyleMigrationTest, TheBackfillWritesStableIdsTheStoreNeverHeld) {
    addStyle(QStringLiteral("Old"), {}, {});
    // A row written before the column existed.
    m_container->database().exec(
        QStringLiteral("UPDATE %1 SET %2 = NULL")
            .arg(ModelContainer::tableName(Style::entityDescription()),
                 ModelContainer::columnName(Style::entityDescription().property(Style::StableId))));
    auto first = savedView();
    const QUuid read = first->fetch<Style>().front()->stableId();
    EXPECT_NE(savedView()->fetch<Style>().front()->stableId(), read); // a new one at every load

    StyleStableIdBackfill::run(*first, defaults);
    EXPECT_EQ(savedView()->fetch<Style>().front()->stableId(), read);
    EXPECT_TRUE(m_log.contains(QStringLiteral("StyleStableIdBackfill complete {count=1}")));
}

TEST_F(StyleMigrationTest, AFailedSaveLeavesTheFlagUnsetForTheNextTime) {
    ModelContainer readOnly(WorkspaceManager::modelSchema(), ModelConfiguration::inMemory(false));
    readOnly.mainContext().insert(
        Style::create(QStringLiteral("Unsaved"), 0, false, true, {}, {}, {}, {}));
    StyleStableIdBackfill::resetEmbeddings(readOnly.mainContext(), defaults);
    StyleStableIdBackfill::run(readOnly.mainContext(), defaults);
    EXPECT_FALSE(defaults.contains(QStringLiteral("styleEmbeddingResetRanV1")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("styleStableIdBackfillRanV1")));
    EXPECT_TRUE(
        m_log.contains(QStringLiteral("StyleStableIdBackfill embedding reset failed {error=")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("StyleStableIdBackfill failed {error=")));
}

TEST_F(StyleMigrationTest, SignInConfiguresBothIndexersAroundTheMigrations) {
    auto style = addStyle(QStringLiteral("Warm"), {}, {QStringLiteral("Thanks a lot")});
    addStyleRow(style, {1, 0}, QStringLiteral("stale"));
    auto t = addTemplate(QStringLiteral("Hello"), QStringLiteral("World"));
    RetrievalAssembly assembly({m_clock, m_clock, defaults});
    assembly.configureEmbeddingIndexers(context(), std::nullopt);
    EXPECT_EQ(m_log.lines(QStringLiteral("ai")),
              (QStringList{QStringLiteral("TemplateEmbeddingIndexer.start {orgId=personal}"),
                           QStringLiteral("TemplateEmbeddingIndexer configured {orgId=personal}"),
                           QStringLiteral("StyleStableIdBackfill complete {count=1}"),
                           QStringLiteral(
                               "StyleStableIdBackfill cleared stale StyleEmbedding rows {count=1}"),
                           QStringLiteral("StyleEmbeddingIndexer.start {orgId=personal}"),
                           QStringLiteral("StyleEmbeddingIndexer configured {orgId=personal}")}));
    m_clock.runPending();
    // The on-device embedder serves both, each through a provider of its own.
    const auto rows = saved<TemplateEmbedding>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()->modelIdentifier(),
              QStringLiteral("HashedNgramEmbedding.latin.v%1").arg(HashedNgramEmbedder::kRevision));
    const auto styleRows = saved<StyleEmbedding>();
    ASSERT_EQ(styleRows.size(), 1u);
    EXPECT_FALSE(styleRows.front()->vector().isEmpty());
    EXPECT_NE(&assembly.templateEmbeddingService->provider(),
              &assembly.styleEmbeddingService->provider());

    assembly.stopEmbeddingIndexers();
    EXPECT_FALSE(assembly.templateIndexer->isRunning());
    EXPECT_FALSE(assembly.styleIndexer->isRunning());
    m_clock.runUntilIdle();
}

} // namespace
} // namespace penwick
