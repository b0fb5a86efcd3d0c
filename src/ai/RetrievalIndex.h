#pragma once

#include <QByteArray>

#include <cstddef>
#include <span>
#include <vector>

namespace penwick {

// Stored vectors of one length in one contiguous array, each with its norm, scanned against a
// query by cosine similarity. The scan reads the array once from start to end and allocates
// nothing per row, so its cost is the memory it reads.
//
// Similarity is the plain cosine in double precision: dot(q, c) / (|q| |c|), 0 when either norm
// is 0 or the lengths differ. It is exact enough that a score equal to a floor is found equal.
// Not thread-safe to change; a built index may be scanned from any thread.
class RetrievalIndex {
public:
    struct Hit {
        std::size_t row = 0;
        double score = 0;
        bool operator==(const Hit&) const = default;
    };

    explicit RetrievalIndex(std::size_t dimension = 0);

    std::size_t dimension() const { return m_dimension; }
    std::size_t size() const { return m_norms.size(); }
    void reserve(std::size_t rows);

    // Appends a vector; false, adding nothing, when its length is not the dimension.
    bool add(std::span<const float> vector);
    // Appends a vector packed as embedding rows store it (little-endian 32-bit floats); false,
    // adding nothing, when the blob does not hold exactly `dimension` values.
    bool addPacked(const QByteArray& blob);

    std::span<const float> row(std::size_t index) const;

    // The similarity of `query` with one row.
    double similarity(std::span<const float> query, std::size_t row) const;

    // The rows whose similarity with `query` is at least `floor`, best first, at most `limit` of
    // them; rows with equal scores keep their order.
    std::vector<Hit> topK(std::span<const float> query, std::size_t limit, double floor) const;

    // The same similarity for two loose vectors.
    static double cosine(std::span<const float> a, std::span<const float> b);
    // Sum of a[i] * b[i] in double precision over `count` values, in eight running sums (of
    // every eighth product) added pairwise at the end. topK() takes the same sums in vector
    // lanes on a processor with AVX2 and FMA, which gives the same bits: each product of two
    // floats is exact in double precision, so a fused multiply-add rounds where the addition did.
    static double dot(const float* a, const float* b, std::size_t count);

private:
    std::size_t m_dimension;
    std::vector<float> m_values;
    std::vector<double> m_norms;
};

} // namespace penwick
