#include "ai/RetrievalIndex.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace penwick {

RetrievalIndex::RetrievalIndex(std::size_t dimension) : m_dimension(dimension) {}

void RetrievalIndex::reserve(std::size_t rows) {
    m_values.reserve(rows * m_dimension);
    m_norms.reserve(rows);
}

// Eight independent sums: the additions of one row overlap instead of waiting on each other, and
// every product of two floats is exact in double precision.
double RetrievalIndex::dot(const float* a, const float* b, std::size_t count) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        s0 += double(a[i]) * double(b[i]);
        s1 += double(a[i + 1]) * double(b[i + 1]);
        s2 += double(a[i + 2]) * double(b[i + 2]);
        s3 += double(a[i + 3]) * double(b[i + 3]);
        s4 += double(a[i + 4]) * double(b[i + 4]);
        s5 += double(a[i + 5]) * double(b[i + 5]);
        s6 += double(a[i + 6]) * double(b[i + 6]);
        s7 += double(a[i + 7]) * double(b[i + 7]);
    }
    for (; i < count; ++i) {
        s0 += double(a[i]) * double(b[i]);
    }
    return ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7));
}

namespace {

#if defined(__x86_64__)

bool hasVectorSums() {
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
}

// The eight sums of the portable dot product in two registers, lanes 0-3 and 4-7.
struct Sums {
    __m256d low;
    __m256d high;
};

__attribute__((target("avx2,fma"), always_inline)) inline void
addProducts(Sums& sums, __m256d queryLow, __m256d queryHigh, const float* row) {
    sums.low = _mm256_fmadd_pd(queryLow, _mm256_cvtps_pd(_mm_loadu_ps(row)), sums.low);
    sums.high = _mm256_fmadd_pd(queryHigh, _mm256_cvtps_pd(_mm_loadu_ps(row + 4)), sums.high);
}

// The portable dot product's ending: the products past the last eight go to the first sum,
// then the sums are added pairwise.
__attribute__((target("avx2,fma"))) double finish(const Sums& sums, const double* query,
                                                  const float* row, std::size_t from,
                                                  std::size_t count) {
    alignas(32) double s[8];
    _mm256_store_pd(s, sums.low);
    _mm256_store_pd(s + 4, sums.high);
    for (std::size_t i = from; i < count; ++i) {
        s[0] += query[i] * double(row[i]);
    }
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

// The dot product of `query` (widened to doubles once) with each of `count` rows of
// `dimension` floats, into `out`. Four rows at a time: the eight sums of one row wait on each
// other's additions, and four rows keep the multipliers busy meanwhile.
__attribute__((target("avx2,fma"))) void vectorDots(const double* query, const float* rows,
                                                    std::size_t count, std::size_t dimension,
                                                    double* out) {
    const std::size_t whole = dimension / 8 * 8;
    std::size_t r = 0;
    for (; r + 4 <= count; r += 4) {
        // Named one by one: held in an array, the sums went through memory on every addition.
        const float* const row0 = rows + r * dimension;
        const float* const row1 = row0 + dimension;
        const float* const row2 = row1 + dimension;
        const float* const row3 = row2 + dimension;
        Sums sums0 = {_mm256_setzero_pd(), _mm256_setzero_pd()};
        Sums sums1 = sums0;
        Sums sums2 = sums0;
        Sums sums3 = sums0;
        for (std::size_t i = 0; i < whole; i += 8) {
            const __m256d queryLow = _mm256_loadu_pd(query + i);
            const __m256d queryHigh = _mm256_loadu_pd(query + i + 4);
            addProducts(sums0, queryLow, queryHigh, row0 + i);
            addProducts(sums1, queryLow, queryHigh, row1 + i);
            addProducts(sums2, queryLow, queryHigh, row2 + i);
            addProducts(sums3, queryLow, queryHigh, row3 + i);
        }
        out[r] = finish(sums0, query, row0, whole, dimension);
        out[r + 1] = finish(sums1, query, row1, whole, dimension);
        out[r + 2] = finish(sums2, query, row2, whole, dimension);
        out[r + 3] = finish(sums3, query, row3, whole, dimension);
    }
    for (; r < count; ++r) {
        const float* row = rows + r * dimension;
        Sums sums = {_mm256_setzero_pd(), _mm256_setzero_pd()};
        for (std::size_t i = 0; i < whole; i += 8) {
            addProducts(sums, _mm256_loadu_pd(query + i), _mm256_loadu_pd(query + i + 4), row + i);
        }
        out[r] = finish(sums, query, row, whole, dimension);
    }
}

#else

bool hasVectorSums() {
    return false;
}

void vectorDots(const double*, const float*, std::size_t, std::size_t, double*) {}

#endif

} // namespace

namespace {

double ratio(double dot, double normA, double normB) {
    const double d = normA * normB;
    return d > 0 ? dot / d : 0.0;
}

} // namespace

bool RetrievalIndex::add(std::span<const float> vector) {
    if (vector.size() != m_dimension) {
        return false;
    }
    m_values.insert(m_values.end(), vector.begin(), vector.end());
    m_norms.push_back(std::sqrt(dot(vector.data(), vector.data(), vector.size())));
    return true;
}

bool RetrievalIndex::addPacked(const QByteArray& blob) {
    if (m_dimension == 0 || std::size_t(blob.size()) != m_dimension * sizeof(float)) {
        return false;
    }
    const std::size_t start = m_values.size();
    m_values.resize(start + m_dimension);
    float* values = m_values.data() + start;
    qFromLittleEndian<quint32>(blob.constData(), qsizetype(m_dimension), values);
    m_norms.push_back(std::sqrt(dot(values, values, m_dimension)));
    return true;
}

std::span<const float> RetrievalIndex::row(std::size_t index) const {
    return {m_values.data() + index * m_dimension, m_dimension};
}

double RetrievalIndex::similarity(std::span<const float> query, std::size_t index) const {
    if (query.size() != m_dimension || m_dimension == 0) {
        return 0.0;
    }
    const double queryNorm = std::sqrt(dot(query.data(), query.data(), query.size()));
    return ratio(dot(query.data(), row(index).data(), m_dimension), queryNorm, m_norms[index]);
}

double RetrievalIndex::cosine(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size() || a.empty()) {
        return 0.0;
    }
    return ratio(dot(a.data(), b.data(), a.size()), std::sqrt(dot(a.data(), a.data(), a.size())),
                 std::sqrt(dot(b.data(), b.data(), b.size())));
}

std::vector<RetrievalIndex::Hit> RetrievalIndex::topK(std::span<const float> query,
                                                      std::size_t limit, double floor) const {
    std::vector<Hit> best;
    if (limit == 0) {
        return best;
    }
    best.reserve(limit + 1);
    // Kept in order (score descending, row ascending); a later row with an equal score goes
    // after the earlier ones, so ties keep the order of the rows.
    auto offer = [&](std::size_t index, double score) {
        if (!(score >= floor)) {
            return;
        }
        if (best.size() == limit && !(score > best.back().score)) {
            return;
        }
        const auto place = std::upper_bound(best.begin(), best.end(), score,
                                            [](double s, const Hit& hit) { return s > hit.score; });
        best.insert(place, Hit{index, score});
        if (best.size() > limit) {
            best.pop_back();
        }
    };

    const std::size_t rows = size();
    if (query.size() != m_dimension || m_dimension == 0) {
        for (std::size_t i = 0; i < rows && best.size() < limit; ++i) {
            offer(i, 0.0);
        }
        return best;
    }
    const double queryNorm = std::sqrt(dot(query.data(), query.data(), query.size()));
    const float* values = m_values.data();
    if (!hasVectorSums()) {
        for (std::size_t i = 0; i < rows; ++i) {
            offer(i, ratio(dot(query.data(), values + i * m_dimension, m_dimension), queryNorm,
                           m_norms[i]));
        }
        return best;
    }
    // The query widened once; the rows' products in blocks small enough to stay in cache.
    const std::vector<double> widened(query.begin(), query.end());
    constexpr std::size_t kBlock = 256;
    double dots[kBlock];
    for (std::size_t first = 0; first < rows; first += kBlock) {
        const std::size_t count = std::min(kBlock, rows - first);
        vectorDots(widened.data(), values + first * m_dimension, count, m_dimension, dots);
        for (std::size_t k = 0; k < count; ++k) {
            offer(first + k, ratio(dots[k], queryNorm, m_norms[first + k]));
        }
    }
    return best;
}

} // namespace penwick
