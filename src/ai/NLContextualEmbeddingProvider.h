#pragma once

#include "ai/TemplateEmbeddingScript.h"
#include "foundation/Error.h"
#include "foundation/Task.h"

#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace penwick {

// A failure of an embedding provider. It carries no sentence of its own for the user: callers
// log its textual form (description()) and show their own message.
class NLContextualEmbeddingProviderError : public Error {
public:
    enum Kind {
        // The model of the script cannot be had: none exists, or it could not be fetched or loaded.
        assetsUnavailable = 1,
        // The model could not compute a vector for the text.
        embeddingFailed,
        // The model produced nothing for the text (no token in it).
        emptyResult,
    };

    static NLContextualEmbeddingProviderError makeAssetsUnavailable(const QString& scriptCode);
    static NLContextualEmbeddingProviderError makeEmbeddingFailed(const QString& scriptCode);
    static NLContextualEmbeddingProviderError makeEmptyResult();

    Kind kind() const { return static_cast<Kind>(code()); }
    // The script's raw value for the first two kinds; empty for emptyResult.
    const QString& scriptCode() const { return m_scriptCode; }
    // "assetsUnavailable(scriptCode: latin)", "emptyResult".
    QString description() const;

    bool operator==(const NLContextualEmbeddingProviderError& other) const {
        return kind() == other.kind() && m_scriptCode == other.m_scriptCode;
    }

private:
    NLContextualEmbeddingProviderError(Kind kind, QString scriptCode);
    QString m_scriptCode;
};

// Turns texts into sentence vectors, one model per writing script, and names the model behind a
// script's vectors. Vectors of two different model identifiers must never be compared: callers
// store the identifier beside every vector and compare only vectors whose identifiers match.
//
// The on-device implementation is our hashed n-gram embedder (HashedNgramEmbeddingProvider). A
// backend that embeds through a configured remote endpoint implements the same interface: its
// embed() sends the text and returns the endpoint's vector (failures as
// NLContextualEmbeddingProviderError, so callers treat both alike), and its modelIdentifier()
// names the endpoint's model, its revision and the script, so that switching backends makes
// every stored vector stale instead of comparable.
//
// Operations run one at a time on the provider's own worker; the synchronous members need no
// state of it and are safe from any thread. Callers live on the main thread.
class NLContextualEmbeddingProvider {
public:
    virtual ~NLContextualEmbeddingProvider() = default;

    // The text's vector under the script's model, not scaled to unit length. Throws
    // NLContextualEmbeddingProviderError.
    virtual Task<std::vector<float>> embed(QString text, TemplateEmbeddingScript script) = 0;

    // The identifier of the model that embed() uses for `script`; it carries the script's raw
    // value and the model's revision, and changes whenever the vectors would.
    virtual QString modelIdentifier(TemplateEmbeddingScript script) const = 0;

    // The dominant language of the text, trimmed of white space first; none for a blank text or
    // when no language can be told.
    virtual std::optional<QString> detectDominantLanguage(const QString& text) const = 0;

    // A text's dominant language (`fallbackLanguage` when none can be told), the script it is
    // written in, and the text's vector under that script's model, as detectDominantLanguage()
    // and embed() give them. A provider with a worker tells the language there too: the check of
    // a long text takes longer than a turn of the event loop may.
    struct ScriptedVector {
        QString language;
        TemplateEmbeddingScript script = TemplateEmbeddingScript::latin;
        std::vector<float> vector;
    };
    virtual Task<ScriptedVector> embedInDominantScript(QString text, QString fallbackLanguage);

    // The length of the vectors embed() returns for `script`, or 0 when the provider does not
    // know it before embedding.
    virtual int dimension(TemplateEmbeddingScript script) const = 0;

    // The provider's own version number.
    virtual int modelVersion() const { return 1; }
};

// The text an "error" log metadata value carries for a failure: a provider error's textual form,
// a store error's detail, the message of any other error.
QString embeddingErrorDescription(const std::exception& error);

} // namespace penwick
