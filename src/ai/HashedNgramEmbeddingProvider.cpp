#include "ai/HashedNgramEmbeddingProvider.h"

#include "ai/HashedNgramEmbedder.h"
#include "logging/Log.h"
#include "platform/language/LanguageRecognizer.h"

namespace penwick {

HashedNgramEmbeddingProvider::HashedNgramEmbeddingProvider(
    Scheduler& home, std::shared_ptr<const LanguageRecognizer> recognizer)
    : m_recognizer(std::move(recognizer)),
      m_worker(QStringLiteral("com.vantu.penwick.embeddings"), home) {}

namespace {

// What embedding a text without a token says.
void checkTokens(const std::vector<float>& vector, TemplateEmbeddingScript script) {
    if (vector.empty()) {
        Log::error(Log::Category::ai, QStringLiteral("HashedNgramEmbedding produced no tokens"),
                   {{QStringLiteral("script"), TemplateEmbeddingScripts::rawValue(script)}});
        throw NLContextualEmbeddingProviderError::makeEmptyResult();
    }
}

} // namespace

Task<std::vector<float>> HashedNgramEmbeddingProvider::embed(QString text,
                                                             TemplateEmbeddingScript script) {
    Log::debug(Log::Category::ai, QStringLiteral("HashedNgramEmbeddingProvider.embed"),
               {{QStringLiteral("script"), TemplateEmbeddingScripts::rawValue(script)}});
    // Named, not a temporary: g++ 12 destroys temporaries of an awaited expression twice.
    auto work = [text = std::move(text), script] {
        return HashedNgramEmbedder::embed(text, script);
    };
    std::vector<float> vector = co_await m_worker.run(std::move(work));
    checkTokens(vector, script);
    co_return vector;
}

Task<NLContextualEmbeddingProvider::ScriptedVector>
HashedNgramEmbeddingProvider::embedInDominantScript(QString text, QString fallbackLanguage) {
    auto work = [this, text = std::move(text), fallback = std::move(fallbackLanguage)] {
        ScriptedVector out;
        out.language = detectDominantLanguage(text).value_or(fallback);
        out.script = TemplateEmbeddingScripts::forLanguageOrLatin(out.language);
        out.vector = HashedNgramEmbedder::embed(text, out.script);
        return out;
    };
    ScriptedVector embedded = co_await m_worker.run(std::move(work));
    Log::debug(Log::Category::ai, QStringLiteral("HashedNgramEmbeddingProvider.embed"),
               {{QStringLiteral("script"), TemplateEmbeddingScripts::rawValue(embedded.script)}});
    checkTokens(embedded.vector, embedded.script);
    co_return embedded;
}

QString HashedNgramEmbeddingProvider::modelIdentifier(TemplateEmbeddingScript script) const {
    return HashedNgramEmbedder::modelIdentifier(script);
}

std::optional<QString>
HashedNgramEmbeddingProvider::detectDominantLanguage(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_recognizer) {
        return std::nullopt;
    }
    return m_recognizer->dominantLanguage(trimmed);
}

int HashedNgramEmbeddingProvider::dimension(TemplateEmbeddingScript) const {
    return HashedNgramEmbedder::kDimension;
}

} // namespace penwick
