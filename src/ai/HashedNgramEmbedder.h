#pragma once

#include "ai/TemplateEmbeddingScript.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace penwick {

// Our on-device sentence embedder: deterministic feature hashing of words and character n-grams,
// one model per script. No trained model is needed or installed; two texts that share words or
// word pieces get similar vectors, and the same text always gets the same vector.
//
// The text is NFKC-normalised and case-folded and cut into tokens: a word is a run of letters,
// marks and digits; in the scripts written without spaces (Han, kana, Thai, Lao, Khmer, Myanmar)
// every character is a token of its own. A word contributes itself and its character 3- to
// 5-grams with boundary marks; a character contributes itself and its pairs with its neighbours.
// Each feature is hashed, seeded by the script and the revision, to one signed position of the
// vector; a token's features are summed and scaled to unit length, short words count less, and
// the text's vector is the mean of its token vectors. A last component, proportional to the length
// of the rest, puts similarities on the scale of contextual sentence models.
//
// Pure and thread-safe. Changing anything that changes the vectors requires a new kRevision,
// which gives every script a new model identifier.
class HashedNgramEmbedder {
public:
    static constexpr int kDimension = 384;
    static constexpr int kRevision = 1;

    // The text's vector, kDimension long; empty when the text holds no token.
    static std::vector<float> embed(QStringView text, TemplateEmbeddingScript script);

    // "HashedNgramEmbedding.<script raw value>.v<revision>".
    static QString modelIdentifier(TemplateEmbeddingScript script);
};

} // namespace penwick
