#include "ai/RetrievalIndex.h"
#include "model/FloatVectorCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace penwick {
namespace {

using Hit = RetrievalIndex::Hit;

RetrievalIndex indexOf(std::initializer_list<std::vector<float>> rows) {
    RetrievalIndex index(rows.begin()->size());
    for (const auto& row : rows) {
        EXPECT_TRUE(index.add(row));
    }
    return index;
}

TEST(RetrievalIndex, CosineIsExactEnoughThatTheFloorItselfIsKept) {
    // cos((1,0), (3,4)) is 3/5 exactly as the double formula computes it.
    const RetrievalIndex index = indexOf({{3, 4}, {2.9999f, 4}, {3.0001f, 4}});
    const std::vector<float> query{1, 0};
    EXPECT_EQ(index.similarity(query, 0), 0.6);
    EXPECT_EQ(index.topK(query, 5, 0.6),
              (std::vector<Hit>{{2, index.similarity(query, 2)}, {0, 0.6}}));
}

TEST(RetrievalIndex, BestFirstAtMostTheLimitAndTiesKeepRowOrder) {
    const RetrievalIndex index =
        indexOf({{1, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0}, {1, 0.1f}, {-1, 0}});
    const std::vector<float> query{1, 0};
    const auto hits = index.topK(query, 3, 0.5);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], (Hit{0, 1.0}));
    EXPECT_EQ(hits[1], (Hit{3, 1.0}));
    EXPECT_EQ(hits[2], (Hit{4, 1.0}));
    EXPECT_EQ(index.topK(query, 10, 0.5).size(), 5u);
    EXPECT_TRUE(index.topK(query, 0, -1).empty());
    // A negative floor keeps opposite vectors too.
    EXPECT_EQ(index.topK(query, 10, -1).back(), (Hit{6, -1.0}));
}

TEST(RetrievalIndex, DegenerateVectorsScoreZero) {
    const RetrievalIndex index = indexOf({{0, 0}, {1, 0}});
    EXPECT_EQ(index.similarity(std::vector<float>{1, 0}, 0), 0.0);
    EXPECT_EQ(index.similarity(std::vector<float>{0, 0}, 1), 0.0);
    // A query of another length compares with nothing.
    EXPECT_EQ(index.similarity(std::vector<float>{1, 0, 0}, 1), 0.0);
    EXPECT_TRUE(index.topK(std::vector<float>{1, 0, 0}, 5, 0.1).empty());
    EXPECT_EQ(index.topK(std::vector<float>{1, 0, 0}, 5, 0.0).size(), 2u);
    // A vector holding NaN has no norm to divide by: it scores 0 as well.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const RetrievalIndex withNan = indexOf({{nan, 1}});
    EXPECT_EQ(withNan.similarity(std::vector<float>{1, 1}, 0), 0.0);
    EXPECT_TRUE(withNan.topK(std::vector<float>{1, 1}, 5, 0.01).empty());
    EXPECT_EQ(RetrievalIndex::cosine(std::vector<float>{1}, std::vector<float>{1, 0}), 0.0);
}

// The scan of many rows (in vector lanes where the processor has them) scores each row exactly as
// similarity() does, whatever the length of the vectors and the number of rows.
TEST(RetrievalIndex, TheScanScoresEveryRowAsSimilarityDoes) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (const std::size_t dimension :
         {std::size_t(1), std::size_t(8), std::size_t(13), std::size_t(384)}) {
        SCOPED_TRACE(dimension);
        RetrievalIndex index(dimension);
        const auto vector = [&] {
            std::vector<float> v(dimension);
            for (float& x : v) {
                // Products of far apart magnitudes too, where a sum taken in another order
                // would differ in its last bits.
                x = value(random) * std::pow(2.0f, float(int(random() % 40) - 20));
            }
            return v;
        };
        for (int row = 0; row < 263; ++row) {
            ASSERT_TRUE(index.add(vector()));
        }
        std::vector<float> odd = vector();
        odd[0] = std::numeric_limits<float>::infinity();
        ASSERT_TRUE(index.add(odd));
        const std::vector<float> query = vector();
        const auto hits = index.topK(query, index.size(), -2.0);
        ASSERT_EQ(hits.size(), index.size() - 1) << "the row with an infinity has no norm";
        for (const Hit& hit : hits) {
            EXPECT_EQ(hit.score, index.similarity(query, hit.row)) << hit.row;
        }
    }
}

TEST(RetrievalIndex, PackedRowsMustHoldExactlyTheDimension) {
    RetrievalIndex index(3);
    EXPECT_TRUE(index.addPacked(encodeFloatVector({1, 2, 3})));
    EXPECT_FALSE(index.addPacked(encodeFloatVector({1, 2})));
    EXPECT_FALSE(index.addPacked(QByteArray("abcdefghijklm")));
    EXPECT_FALSE(index.add(std::vector<float>{1, 2, 3, 4}));
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index.row(0)[2], 3.0f);
    EXPECT_DOUBLE_EQ(index.similarity(std::vector<float>{1, 2, 3}, 0), 1.0);
}

} // namespace
} // namespace penwick
