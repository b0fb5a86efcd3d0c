#include "ai/HashedNgramEmbedder.h"
#include "ai/HashedNgramEmbeddingProvider.h"
#include "ai/RetrievalIndex.h"
#include "foundation/VirtualScheduler.h"
#include "platform/language/FakeLanguageRecognizer.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace penwick {
namespace {

using S = TemplateEmbeddingScript;

double similarity(const QString& a, const QString& b, S script = S::latin) {
    return RetrievalIndex::cosine(HashedNgramEmbedder::embed(a, script),
                                  HashedNgramEmbedder::embed(b, script));
}

TEST(HashedNgramEmbedder, SameTextSameVectorOfTheModelsLength) {
    const QString text = QStringLiteral("Your refund has been processed.");
    const auto a = HashedNgramEmbedder::embed(text, S::latin);
    EXPECT_EQ(a.size(), std::size_t(HashedNgramEmbedder::kDimension));
    EXPECT_EQ(a, HashedNgramEmbedder::embed(text, S::latin));
    // Case, compatibility forms and punctuation do not change the words.
    EXPECT_EQ(a, HashedNgramEmbedder::embed(
                     QStringLiteral("YOUR  ＲＥＦＵＮＤ has been processed!"), S::latin));
    for (float v : a) {
        EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(HashedNgramEmbedder, TextsSharingWordsAreCloserThanTextsOnOtherSubjects) {
    const QString refund = QStringLiteral("When will my refund reach my card?");
    EXPECT_GT(similarity(refund, QStringLiteral("Refunds reach your card within five days.")),
              similarity(refund, QStringLiteral("Could we schedule a call on Tuesday?")));
    // Word pieces count: inflected forms stay close.
    EXPECT_GT(similarity(QStringLiteral("refunded"), QStringLiteral("refunds")),
              similarity(QStringLiteral("refunded"), QStringLiteral("meeting")));
}

TEST(HashedNgramEmbedder, EachScriptIsAModelOfItsOwn) {
    const QString text = QStringLiteral("Thanks for your order");
    EXPECT_LT(RetrievalIndex::cosine(HashedNgramEmbedder::embed(text, S::latin),
                                     HashedNgramEmbedder::embed(text, S::cyrillic)),
              0.75);
    EXPECT_EQ(HashedNgramEmbedder::modelIdentifier(S::latin),
              QStringLiteral("HashedNgramEmbedding.latin.v%1").arg(HashedNgramEmbedder::kRevision));
    EXPECT_NE(HashedNgramEmbedder::modelIdentifier(S::latin),
              HashedNgramEmbedder::modelIdentifier(S::cyrillic));
}

TEST(HashedNgramEmbedder, UnspacedScriptsAreReadCharacterByCharacter) {
    // No spaces between words: shared characters and pairs still make texts close.
    EXPECT_GT(similarity(QStringLiteral("ご注文ありがとうございます"),
                         QStringLiteral("ご注文の確認"), S::japanese),
              similarity(QStringLiteral("ご注文ありがとうございます"),
                         QStringLiteral("会議は火曜日です"), S::japanese));
    EXPECT_EQ(HashedNgramEmbedder::embed(QStringLiteral("退款"), S::simplifiedChinese).size(),
              std::size_t(HashedNgramEmbedder::kDimension));
}

TEST(HashedNgramEmbedder, NoWordNoVector) {
    for (const QString& text : {QString(), QStringLiteral("  \n\t"), QStringLiteral("?!… —"),
                                QStringLiteral("\U0001F600\U0001F44D")}) {
        EXPECT_TRUE(HashedNgramEmbedder::embed(text, S::latin).empty()) << text.toStdString();
    }
    // Letters outside the basic plane are letters.
    EXPECT_FALSE(
        HashedNgramEmbedder::embed(QStringLiteral("\U0001D400\U0001D401"), S::latin).empty());
}

class HashedProviderTest : public ::testing::Test {
protected:
    HashedProviderTest() : provider(clock, recognizer) {}

    VirtualScheduler clock;
    std::shared_ptr<FakeLanguageRecognizer> recognizer = std::make_shared<FakeLanguageRecognizer>();
    HashedNgramEmbeddingProvider provider;
    test::LogCapture log;
};

TEST_F(HashedProviderTest, EmbedsOnItsWorkerAndNamesItsModel) {
    const auto out = test::start(provider.embed(QStringLiteral("Order shipped"), S::latin));
    clock.runPending();
    ASSERT_TRUE(out->finished);
    EXPECT_EQ(*out->value, HashedNgramEmbedder::embed(QStringLiteral("Order shipped"), S::latin));
    EXPECT_TRUE(log.contains(QStringLiteral("HashedNgramEmbeddingProvider.embed {script=latin}")));
    EXPECT_EQ(provider.modelIdentifier(S::thai), HashedNgramEmbedder::modelIdentifier(S::thai));
    EXPECT_EQ(provider.dimension(S::korean), HashedNgramEmbedder::kDimension);
    EXPECT_EQ(provider.modelVersion(), 1);
}

TEST_F(HashedProviderTest, ATextWithoutWordsIsAnEmptyResult) {
    const auto out = test::start(provider.embed(QStringLiteral("…"), S::greek));
    clock.runPending();
    ASSERT_TRUE(out->finished);
    const auto error = out->errorAs<NLContextualEmbeddingProviderError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, NLContextualEmbeddingProviderError::makeEmptyResult());
    EXPECT_EQ(error->description(), QStringLiteral("emptyResult"));
    EXPECT_TRUE(
        log.contains(QStringLiteral("HashedNgramEmbedding produced no tokens {script=greek}")));
    EXPECT_EQ(NLContextualEmbeddingProviderError::makeAssetsUnavailable(QStringLiteral("thai"))
                  .description(),
              QStringLiteral("assetsUnavailable(scriptCode: thai)"));
    EXPECT_FALSE(NLContextualEmbeddingProviderError::makeEmbeddingFailed(QStringLiteral("thai")) ==
                 NLContextualEmbeddingProviderError::makeEmbeddingFailed(QStringLiteral("latin")));
}

TEST_F(HashedProviderTest, DominantLanguageOfTheTrimmedText) {
    recognizer->addRule(QStringLiteral("bonjour"), QStringLiteral("fr"));
    EXPECT_EQ(provider.detectDominantLanguage(QStringLiteral("  bonjour \n")),
              QStringLiteral("fr"));
    EXPECT_EQ(provider.detectDominantLanguage(QStringLiteral(" \n\t ")), std::nullopt);
    EXPECT_EQ(provider.detectDominantLanguage(QStringLiteral("zzz")), std::nullopt);
}

} // namespace
} // namespace penwick
