#include "ai/HashedNgramEmbeddingProvider.h"
#include "ai/RetrievalTestSupport.h"
#include "ai/TemplateEmbeddingIndexer.h"
#include "ai/TemplateEmbeddingService.h"
#include "support/TaskTestUtil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

namespace penwick {
namespace {

using S = TemplateEmbeddingScript;

class TemplateRetrievalTest : public test::RetrievalStoreTest {
protected:
    TemplateRetrievalTest() : service(provider, m_clock) {}

    // A template with a stored row: its native vector in `script` and, optionally, an English one.
    std::shared_ptr<Template> indexed(const QString& title, const std::vector<float>& native,
                                      S script = S::latin, const std::vector<float>& english = {},
                                      std::optional<QString> sourceLanguage = std::nullopt,
                                      std::optional<QString> orgId = std::nullopt) {
        auto t = addTemplate(title, title + QStringLiteral(" body"), orgId, sourceLanguage);
        auto row = std::make_shared<TemplateEmbedding>();
        row->setTemplateId(t->stableId());
        row->setOrgId(orgId);
        row->setModelIdentifier(provider->modelIdentifier(script));
        row->setModelVersion(1);
        row->setDimension(qint64(native.size()));
        row->setVectorNative(encodeFloatVector(native));
        row->setNativeScriptCode(TemplateEmbeddingScripts::rawValue(script));
        if (!english.empty()) {
            row->setVectorEnglish(encodeFloatVector(english));
            row->setEnglishModelIdentifier(provider->modelIdentifier(S::latin));
        }
        rows[title] = context().insert(row);
        context().save();
        return t;
    }

    ReplyCandidates retrieve(const QString& text, int topK = 5, double floor = 0.55,
                             std::optional<QString> orgId = std::nullopt) {
        auto out = test::start(service.replyCandidates(text, context(), orgId, topK, floor));
        m_clock.runPending();
        EXPECT_TRUE(out->finished);
        if (out->error) {
            std::rethrow_exception(out->error);
        }
        return out->value.value_or(ReplyCandidates::empty());
    }

    static QStringList titles(const ReplyCandidates& found) {
        QStringList out;
        for (const ReplyCandidate& c : found.candidates) {
            out << c.title;
        }
        return out;
    }

    std::shared_ptr<test::FakeEmbeddingProvider> provider =
        std::make_shared<test::FakeEmbeddingProvider>(m_clock);
    TemplateEmbeddingService service;
    QHash<QString, std::shared_ptr<TemplateEmbedding>> rows;
};

TEST_F(TemplateRetrievalTest, NothingToLookForReturnsEmptyWithoutEmbedding) {
    indexed(QStringLiteral("A"), {1, 0});
    EXPECT_EQ(retrieve(QStringLiteral("refund please"), 0), ReplyCandidates::empty());
    EXPECT_EQ(retrieve(QStringLiteral(" \n\t "), 5), ReplyCandidates::empty());
    EXPECT_TRUE(provider->embedded.isEmpty());
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("TemplateEmbeddingService.replyCandidates {floor=0.55, topK=0}")));
}

TEST_F(TemplateRetrievalTest, BestFirstAtOrAboveTheFloorWithConfidenceAndLanguage) {
    provider->vectors[QStringLiteral("query")] = {1, 0};
    indexed(QStringLiteral("exactly the floor"), {3, 4}, S::latin, {}, QStringLiteral("de"));
    indexed(QStringLiteral("just below"), {2.9999f, 4});
    indexed(QStringLiteral("best"), {1, 0.1f}, S::latin, {}, QStringLiteral("de"));
    indexed(QStringLiteral("second"), {1, 0.5f}, S::latin, {}, QStringLiteral("en"));
    const ReplyCandidates found = retrieve(QStringLiteral("query"), 5, 0.6);
    EXPECT_EQ(titles(found), (QStringList{"best", "second", "exactly the floor"}));
    EXPECT_DOUBLE_EQ(found.confidence, 1 / std::sqrt(1 + double(0.1f) * double(0.1f)));
    EXPECT_EQ(found.languageCode, QStringLiteral("de"));
    EXPECT_EQ(found.candidates.front().body, QStringLiteral("best body"));
    EXPECT_EQ(found.candidates.front().sourceLanguage, QStringLiteral("de"));
}

TEST_F(TemplateRetrievalTest, AtMostTopKAndADeletedBestStillSetsTheConfidence) {
    provider->vectors[QStringLiteral("query")] = {1, 0};
    std::vector<std::shared_ptr<Template>> templates;
    for (int i = 0; i < 7; ++i) {
        templates.push_back(indexed(QString::number(i), {1, 0.1f * float(i)}));
    }
    indexed(QStringLiteral("tie of 0"), {2, 0});
    EXPECT_EQ(titles(retrieve(QStringLiteral("query"))),
              (QStringList{"0", "tie of 0", "1", "2", "3"}));

    context().remove(templates[0]);
    context().save();
    const ReplyCandidates found = retrieve(QStringLiteral("query"));
    EXPECT_EQ(titles(found), (QStringList{"tie of 0", "1", "2", "3"}));
    EXPECT_DOUBLE_EQ(found.confidence, 1.0);
}

TEST_F(TemplateRetrievalTest, TheQueryScriptChoosesWhichStoredVectorIsCompared) {
    provider->recognizer.addRule(QStringLiteral("привет"), QStringLiteral("ru"));
    provider->recognizer.addRule(QStringLiteral("こんにちは"), QStringLiteral("ja"));
    provider->vectors[QStringLiteral("hello")] = {1, 0};
    provider->vectors[QStringLiteral("привет")] = {1, 0};
    provider->vectors[QStringLiteral("こんにちは")] = {1, 0};
    indexed(QStringLiteral("latin"), {1, 0});
    indexed(QStringLiteral("cyrillic with English"), {1, 0}, S::cyrillic, {1, 0.2f});
    indexed(QStringLiteral("cyrillic alone"), {1, 0}, S::cyrillic);
    indexed(QStringLiteral("japanese with English"), {1, 0}, S::japanese, {1, 0.3f});
    indexed(QStringLiteral("new row"), {}, S::latin);

    EXPECT_EQ(titles(retrieve(QStringLiteral("hello"))),
              (QStringList{"latin", "cyrillic with English", "japanese with English"}));
    EXPECT_EQ(provider->scripts.last(), S::latin);
    EXPECT_EQ(titles(retrieve(QStringLiteral("привет"))),
              (QStringList{"cyrillic with English", "cyrillic alone"}));
    EXPECT_EQ(provider->scripts.last(), S::cyrillic);
    EXPECT_EQ(titles(retrieve(QStringLiteral("こんにちは"))),
              (QStringList{"japanese with English"}));
}

TEST_F(TemplateRetrievalTest, VectorsOfAnotherModelAreNeverCompared) {
    provider->vectors[QStringLiteral("query")] = {1, 0};
    indexed(QStringLiteral("current"), {1, 0});
    indexed(QStringLiteral("older model, same length"), {1, 0});
    rows[QStringLiteral("older model, same length")]->setModelIdentifier(
        QStringLiteral("Fake.latin.v0"));
    indexed(QStringLiteral("English of an older model"), {1, 0}, S::greek, {1, 0});
    rows[QStringLiteral("English of an older model")]->setEnglishModelIdentifier(
        QStringLiteral("Fake.latin.v0"));
    indexed(QStringLiteral("flagged, still current"), {1, 0});
    rows[QStringLiteral("flagged, still current")]->setNeedsReindex(true);
    context().save();

    EXPECT_EQ(titles(retrieve(QStringLiteral("query"), 5, 0.0)),
              (QStringList{"current", "flagged, still current"}));
}

TEST_F(TemplateRetrievalTest, OnlyTheWorkspacesTemplatesTakePart) {
    provider->vectors[QStringLiteral("query")] = {1, 0};
    indexed(QStringLiteral("personal"), {1, 0});
    indexed(QStringLiteral("team"), {1, 0}, S::latin, {}, std::nullopt, QStringLiteral("org-1"));
    EXPECT_EQ(titles(retrieve(QStringLiteral("query"))), (QStringList{"personal"}));
    EXPECT_EQ(titles(retrieve(QStringLiteral("query"), 5, 0.55, QStringLiteral("org-1"))),
              (QStringList{"team"}));
}

// More rows than the lookup reads at once (128), another workspace's rows between them: the best
// ties on each side of where one read ends and the next begins still come in stored order.
TEST_F(TemplateRetrievalTest, RowsReadInSeveralGoesRankAsOneList) {
    provider->vectors[QStringLiteral("query")] = {1, 0};
    const std::set<int> best{0, 127, 128, 129, 255, 256, 1200};
    for (int i = 0; i <= 1200; ++i) {
        const QString title = QString::number(i);
        indexed(title, best.count(i) ? std::vector<float>{1, 0} : std::vector<float>{1, 0.5f});
        if (i % 3 == 0) {
            indexed(QStringLiteral("team ") + title, {1, 0}, S::latin, {}, std::nullopt,
                    QStringLiteral("org-1"));
        }
    }
    EXPECT_EQ(titles(retrieve(QStringLiteral("query"), 8)),
              (QStringList{"0", "127", "128", "129", "255", "256", "1200", "1"}));
}

TEST_F(TemplateRetrievalTest, AFailedQueryEmbeddingIsThrownAndLogged) {
    provider->failingWords << QStringLiteral("query");
    indexed(QStringLiteral("A"), {1, 0});
    EXPECT_THROW(retrieve(QStringLiteral("query")), NLContextualEmbeddingProviderError);
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("replyCandidates failed {error=embeddingFailed(scriptCode: latin)}")));
}

TEST(TemplateRetrievalLanguage, MostFrequentSourceLanguageElseTheBestCandidates) {
    auto candidates = [](std::initializer_list<std::optional<QString>> languages) {
        QList<ReplyCandidate> out;
        for (const auto& language : languages) {
            out.append(ReplyCandidate{QUuid::createUuid(), {}, {}, {}, language});
        }
        return out;
    };
    const std::optional<QString> none;
    EXPECT_EQ(TemplateEmbeddingService::languageCode(candidates({"de", "de", "en"})), "de");
    EXPECT_EQ(TemplateEmbeddingService::languageCode(candidates({"en", "de", "de"})), "de");
    EXPECT_EQ(TemplateEmbeddingService::languageCode(candidates({"de", "en"})), "de");
    EXPECT_EQ(TemplateEmbeddingService::languageCode(candidates({none, "en", "de"})), none);
    EXPECT_EQ(TemplateEmbeddingService::languageCode(candidates({none, "en"})), "en");
    EXPECT_EQ(TemplateEmbeddingService::languageCode(candidates({none, none})), none);
}

// The whole road on the on-device embedder: a library indexed by the indexer, then a customer
// message answered with the callers' limit and floor.
TEST_F(TemplateRetrievalTest, FixtureLibraryOnTheDeviceGivesItsTopFiveAboveTheFloor) {
    QFile file(QStringLiteral(PENWICK_RETRIEVAL_FIXTURES "/template-library.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject library = QJsonDocument::fromJson(file.readAll()).object();
    QSet<QString> relevant;
    for (const QJsonValue& value : library[QStringLiteral("templates")].toArray()) {
        const QJsonObject entry = value.toObject();
        addTemplate(entry[QStringLiteral("title")].toString(),
                    entry[QStringLiteral("body")].toString());
        if (entry[QStringLiteral("relevant")].toBool()) {
            relevant.insert(entry[QStringLiteral("title")].toString());
        }
    }
    ASSERT_GE(relevant.size(), 5);

    auto recognizer = std::make_shared<FakeLanguageRecognizer>();
    recognizer->setFallback(QStringLiteral("en"));
    auto onDevice = std::make_shared<TemplateEmbeddingService>(
        std::make_shared<HashedNgramEmbeddingProvider>(m_clock, recognizer), m_clock);
    TemplateEmbeddingIndexer indexer(m_clock, m_clock);
    indexer.setModelContext(&context());
    indexer.setEmbeddingService(onDevice);
    indexer.start();
    m_clock.runPending();
    ASSERT_TRUE(indexer.isSleeping());

    auto out = test::start(onDevice->replyCandidates(library[QStringLiteral("query")].toString(),
                                                     context(), std::nullopt, 5, 0.55));
    m_clock.runPending();
    ASSERT_TRUE(out->finished && out->value);
    const ReplyCandidates& found = *out->value;
    ASSERT_EQ(found.candidates.size(), 5);
    for (const ReplyCandidate& candidate : found.candidates) {
        EXPECT_TRUE(relevant.contains(candidate.title)) << candidate.title.toStdString();
    }
    EXPECT_GE(found.confidence, 0.55);

    // A message on a subject the library lacks finds nothing.
    auto unrelated = test::start(
        onDevice->replyCandidates(QStringLiteral("Which colours does the winter jacket come in?"),
                                  context(), std::nullopt, 5, 0.55));
    m_clock.runPending();
    ASSERT_TRUE(unrelated->finished && unrelated->value);
    EXPECT_EQ(*unrelated->value, ReplyCandidates::empty());
    indexer.stop();
    m_clock.runUntilIdle();
}

} // namespace
} // namespace penwick
