#include "ai/RetrievalIndex.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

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
    for (std::size_t i = 0; i < rows; ++i) {
        offer(i, ratio(dot(query.data(), values + i * m_dimension, m_dimension), queryNorm,
                       m_norms[i]));
    }
    return best;
}

} // namespace penwick
