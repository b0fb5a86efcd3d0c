#include "ai/HashedNgramEmbeddingProvider.h"

#include "ai/HashedNgramEmbedder.h"
#include "logging/Log.h"
#include "platform/language/LanguageRecognizer.h"

namespace penwick {

HashedNgramEmbeddingProvider::HashedNgramEmbeddingProvider(
    Scheduler& home, std::shared_ptr<const LanguageRecognizer> recognizer)
    : m_recognizer(std::move(recognizer)),
      m_worker(QStringLiteral("com.vantu.penwick.embeddings"), home) {}

Task<std::vector<float>> HashedNgramEmbeddingProvider::embed(QString text,
                                                             TemplateEmbeddingScript script) {
    const QString scriptCode = TemplateEmbeddingScripts::rawValue(script);
    Log::debug(Log::Category::ai, QStringLiteral("HashedNgramEmbeddingProvider.embed"),
               {{QStringLiteral("script"), scriptCode}});
    // Named, not a temporary: g++ 12 destroys temporaries of an awaited expression twice.
    auto work = [text = std::move(text), script] {
        return HashedNgramEmbedder::embed(text, script);
    };
    std::vector<float> vector = co_await m_worker.run(std::move(work));
    if (vector.empty()) {
        Log::error(Log::Category::ai, QStringLiteral("HashedNgramEmbedding produced no tokens"),
                   {{QStringLiteral("script"), scriptCode}});
        throw NLContextualEmbeddingProviderError::makeEmptyResult();
    }
    co_return vector;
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
