#pragma once

#include "ai/NLContextualEmbeddingProvider.h"
#include "foundation/SerialWorker.h"

#include <memory>

namespace penwick {

class LanguageRecognizer;
class Scheduler;

// The on-device embedding provider: the hashed n-gram embedder on a worker of its own, so texts
// are embedded one at a time and never on the event loop. It loads nothing and needs no network,
// so the only failure it reports is a text without any token (emptyResult). Dominant languages
// come from the language recogniser (CLD2 in the app).
class HashedNgramEmbeddingProvider final : public NLContextualEmbeddingProvider {
public:
    HashedNgramEmbeddingProvider(Scheduler& home,
                                 std::shared_ptr<const LanguageRecognizer> recognizer);

    Task<std::vector<float>> embed(QString text, TemplateEmbeddingScript script) override;
    // One job on the worker: the language check and the vector.
    Task<ScriptedVector> embedInDominantScript(QString text, QString fallbackLanguage) override;
    QString modelIdentifier(TemplateEmbeddingScript script) const override;
    std::optional<QString> detectDominantLanguage(const QString& text) const override;
    int dimension(TemplateEmbeddingScript script) const override;

private:
    std::shared_ptr<const LanguageRecognizer> m_recognizer;
    SerialWorker m_worker;
};

} // namespace penwick
