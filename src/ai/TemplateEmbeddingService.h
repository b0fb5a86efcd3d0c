#pragma once

#include "ai/NLContextualEmbeddingProvider.h"
#include "ai/ReplyCandidates.h"
#include "foundation/Error.h"
#include "foundation/SerialWorker.h"
#include "foundation/Task.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class ModelContext;
class Scheduler;

class TemplateEmbeddingServiceError : public Error {
public:
    enum Kind {
        // The text to embed is empty once trimmed.
        emptyText = 1,
    };
    static TemplateEmbeddingServiceError makeEmptyText();
    Kind kind() const { return static_cast<Kind>(code()); }

private:
    explicit TemplateEmbeddingServiceError(Kind kind);
};

// The template side of on-device semantic search: computes the vectors the template indexer
// stores, and finds the templates of a workspace most like a message to answer. Lives on the main
// thread, where it reads the store; the similarity scan runs on a worker of its own.
class TemplateEmbeddingService {
public:
    TemplateEmbeddingService(std::shared_ptr<NLContextualEmbeddingProvider> provider,
                             Scheduler& home);

    NLContextualEmbeddingProvider& provider() const { return *m_provider; }

    // The vector of the trimmed text under the script's model. Throws
    // TemplateEmbeddingServiceError::emptyText for a blank text; provider errors pass through.
    Task<std::vector<float>> embed(QString text, TemplateEmbeddingScript script);

    // The trimmed text's dominant language (`fallbackLanguage` when none can be told), its script
    // and its vector under that script's model, off the main thread as the provider can. Throws
    // as embed() does.
    Task<NLContextualEmbeddingProvider::ScriptedVector>
    embedInDominantScript(QString text, QString fallbackLanguage);

    // The templates of the workspace (`orgId` none: the personal one) whose stored vectors have
    // a cosine similarity of at least `floor` with the message, best first, at most `topK`.
    // Only vectors of the model that embedded the query take part: the row's native vector when
    // its script and model are the query's, or its English vector for a Latin-script query when
    // that vector came from the current Latin model. Nothing similar enough is an empty result;
    // a failed embedding or store read is thrown.
    Task<ReplyCandidates> replyCandidates(QString text, ModelContext& context,
                                          std::optional<QString> orgId, int topK, double floor);

    // The language most candidates are written in: the only most frequent source language, or
    // the best candidate's when several are equally frequent; none when no candidate has one.
    static std::optional<QString> languageCode(const QList<ReplyCandidate>& candidates);

private:
    std::shared_ptr<NLContextualEmbeddingProvider> m_provider;
    SerialWorker m_scoring;
};

} // namespace penwick
