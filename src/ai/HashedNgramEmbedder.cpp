#include "ai/HashedNgramEmbedder.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace penwick {

namespace {

constexpr int kDim = HashedNgramEmbedder::kDimension;
// Features land in all positions but the last, which holds the shared component.
constexpr int kHashed = kDim - 1;
// The shared component is s times the length of the rest, so a similarity c of the hashed parts
// becomes (c + s²) / (1 + s²): the scale of contextual sentence models that the retrieval floor of
// 0.55 was chosen for, which texts sharing about a fifth of their weighted words reach, while
// texts on different subjects stay near 0.5.
constexpr double kSharedComponent = 0.86602540378443865; // s² = 0.75
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
// Stand for the start and end of a word inside its n-grams; no character of a text has them.
constexpr char32_t kWordStart = 0x110001;
constexpr char32_t kWordEnd = 0x110002;
constexpr int kMinGram = 3;
constexpr int kMaxGram = 5;

enum FeatureKind : std::uint64_t { WordFeature = 1, GramFeature, CharFeature, PairFeature };

inline std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
    return (h ^ value) * kFnvPrime;
}

// The splitmix64 finaliser: every input bit reaches every output bit.
inline std::uint64_t avalanche(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

std::uint64_t modelSeed(TemplateEmbeddingScript script) {
    std::uint64_t h = kFnvOffset;
    for (char c : std::string_view("HashedNgramEmbedding")) {
        h = mix(h, std::uint8_t(c));
    }
    h = mix(h, std::uint64_t(script) + 1);
    h = mix(h, std::uint64_t(HashedNgramEmbedder::kRevision));
    return avalanche(h);
}

const std::array<std::uint64_t, 11>& modelSeeds() {
    static const std::array<std::uint64_t, 11> seeds = [] {
        std::array<std::uint64_t, 11> out{};
        for (TemplateEmbeddingScript script : TemplateEmbeddingScripts::all()) {
            out[std::size_t(script)] = modelSeed(script);
        }
        return out;
    }();
    return seeds;
}

bool isWordCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Characters of the scripts written without spaces between words.
bool isUnsegmented(char32_t c) {
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return true;
    default:
        return false;
    }
}

class TokenSink {
public:
    explicit TokenSink(std::uint64_t seed) : m_seed(seed) { m_sum.assign(kDim, 0.0f); }

    void addFeature(FeatureKind kind, const char32_t* characters, int count) {
        std::uint64_t h = mix(m_seed, kind);
        for (int i = 0; i < count; ++i) {
            h = mix(h, characters[i]);
        }
        h = avalanche(mix(h, std::uint64_t(count)));
        const auto bucket = std::size_t(h % kHashed);
        if (!m_marked[bucket]) {
            m_marked[bucket] = true;
            m_touched.push_back(bucket);
        }
        m_token[bucket] += (h >> 63) ? -1.0f : 1.0f;
    }

    // Adds the token built since the last call, scaled to unit length and then by `weight`.
    // Only the positions its features reached are visited: a token has a few dozen of them.
    void finishToken(float weight) {
        double squares = 0;
        for (std::size_t bucket : m_touched) {
            squares += double(m_token[bucket]) * m_token[bucket];
        }
        if (squares > 0) {
            const float scale = float(weight / std::sqrt(squares));
            for (std::size_t bucket : m_touched) {
                m_sum[bucket] += m_token[bucket] * scale;
            }
            ++m_tokens;
        }
        for (std::size_t bucket : m_touched) {
            m_token[bucket] = 0.0f;
            m_marked[bucket] = false;
        }
        m_touched.clear();
    }

    std::vector<float> mean() {
        if (m_tokens == 0) {
            return {};
        }
        const float count = float(m_tokens);
        double squares = 0;
        for (int i = 0; i < kHashed; ++i) {
            float& v = m_sum[std::size_t(i)];
            v /= count;
            squares += double(v) * v;
        }
        m_sum[kHashed] = float(kSharedComponent * std::sqrt(squares));
        return std::move(m_sum);
    }

private:
    std::uint64_t m_seed;
    std::array<float, kHashed> m_token{};
    // The positions of m_token the current token's features reached, each once.
    std::array<bool, kHashed> m_marked{};
    std::vector<std::size_t> m_touched;
    std::vector<float> m_sum;
    int m_tokens = 0;
};

// Short words (articles, pronouns, prepositions) are most alike between unrelated texts.
float wordWeight(int length) {
    return std::min(1.0f, float(length) / 6.0f);
}

void addWord(TokenSink& sink, std::vector<char32_t>& bounded, const char32_t* word, int length) {
    sink.addFeature(WordFeature, word, length);
    bounded.clear();
    bounded.push_back(kWordStart);
    bounded.insert(bounded.end(), word, word + length);
    bounded.push_back(kWordEnd);
    const int size = int(bounded.size());
    for (int n = kMinGram; n <= kMaxGram && n <= size; ++n) {
        for (int start = 0; start + n <= size; ++start) {
            sink.addFeature(GramFeature, bounded.data() + start, n);
        }
    }
    sink.finishToken(wordWeight(length));
}

void addCharacter(TokenSink& sink, const char32_t* run, int length, int at) {
    sink.addFeature(CharFeature, run + at, 1);
    if (at > 0) {
        sink.addFeature(PairFeature, run + at - 1, 2);
    }
    if (at + 1 < length) {
        sink.addFeature(PairFeature, run + at, 2);
    }
    sink.finishToken(1.0f);
}

} // namespace

std::vector<float> HashedNgramEmbedder::embed(QStringView text, TemplateEmbeddingScript script) {
    const QString normalised =
        text.toString().normalized(QString::NormalizationForm_KC).toCaseFolded();
    std::vector<char32_t> characters;
    characters.reserve(std::size_t(normalised.size()));
    const QChar* units = normalised.constData();
    const qsizetype unitCount = normalised.size();
    for (qsizetype u = 0; u < unitCount; ++u) {
        char32_t c = units[u].unicode();
        if (units[u].isHighSurrogate() && u + 1 < unitCount && units[u + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(units[u], units[u + 1]);
            ++u;
        }
        characters.push_back(c);
    }

    TokenSink sink(modelSeeds()[std::size_t(script)]);
    std::vector<char32_t> bounded;
    const int count = int(characters.size());
    int i = 0;
    while (i < count) {
        if (!isWordCharacter(characters[std::size_t(i)])) {
            ++i;
            continue;
        }
        if (isUnsegmented(characters[std::size_t(i)])) {
            int end = i;
            while (end < count && isUnsegmented(characters[std::size_t(end)])) {
                ++end;
            }
            for (int at = i; at < end; ++at) {
                addCharacter(sink, characters.data() + i, end - i, at - i);
            }
            i = end;
            continue;
        }
        int end = i;
        while (end < count && isWordCharacter(characters[std::size_t(end)]) &&
               !isUnsegmented(characters[std::size_t(end)])) {
            ++end;
        }
        addWord(sink, bounded, characters.data() + i, end - i);
        i = end;
    }
    return sink.mean();
}

QString HashedNgramEmbedder::modelIdentifier(TemplateEmbeddingScript script) {
    return QStringLiteral("HashedNgramEmbedding.%1.v%2")
        .arg(TemplateEmbeddingScripts::rawValue(script))
        .arg(kRevision);
}

} // namespace penwick
