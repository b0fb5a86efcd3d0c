#pragma once

#include "ai/NLContextualEmbeddingProvider.h"
#include "foundation/Error.h"
#include "foundation/SerialWorker.h"
#include "foundation/Task.h"
#include "platform/text/AttributedText.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class ModelContext;
class Scheduler;
class Style;

class StyleEmbeddingServiceError : public Error {
public:
    enum Kind {
        // The text to embed is empty once trimmed.
        emptyText = 1,
    };
    static StyleEmbeddingServiceError makeEmptyText();
    Kind kind() const { return static_cast<Kind>(code()); }

private:
    explicit StyleEmbeddingServiceError(Kind kind);
};

// The style side of on-device embeddings: chooses the writing style for a channel (none, the only
// one, or the one whose stored vector is most like the text about to be written), computes the
// vectors the style indexer stores, and gives a style's samples as one text. Lives on the main
// thread, where it reads the store; the comparison runs on a worker of its own. Never caches.
class StyleEmbeddingService {
public:
    // One stored vector of a style.
    struct VectorRow {
        QUuid styleId;
        std::vector<float> vector;
    };

    StyleEmbeddingService(std::shared_ptr<NLContextualEmbeddingProvider> provider, Scheduler& home);

    NLContextualEmbeddingProvider& provider() const { return *m_provider; }

    // The vector of the trimmed text under the script's model. Throws
    // StyleEmbeddingServiceError::emptyText for a blank text; provider errors pass through.
    Task<std::vector<float>> embed(QString text, TemplateEmbeddingScript script);

    // The style to write in on `channelIdentifier` (exact match), or null: no active style with
    // samples is bound to the channel, the channel or text is blank, or the text cannot be
    // embedded. Among several candidates, the one whose stored vector of the text's model is most
    // similar wins; when none has such a vector yet, the most recently changed. Never throws.
    Task<std::shared_ptr<Style>> bestStyle(QString channelIdentifier, QString text,
                                           ModelContext& context, std::optional<QString> orgId);

    // Active styles of the workspace, in store order, bound to the channel and with a sample.
    // A failed read is logged and gives none.
    std::vector<std::shared_ptr<Style>> candidateStyles(const QString& channelIdentifier,
                                                        ModelContext& context,
                                                        const std::optional<QString>& orgId) const;

    // The non-empty stored vectors of the given styles in the workspace, in store order, that
    // the model `modelIdentifier` computed for `script`. A failed read is logged and gives none.
    std::vector<VectorRow> fetchVectorRows(const QList<QUuid>& styleIds, ModelContext& context,
                                           const std::optional<QString>& orgId,
                                           const QString& modelIdentifier,
                                           TemplateEmbeddingScript script) const;

    // The style whose row is most similar to the query: the first of equal scores; a row of
    // another length scores 0; none when no row scores above -1 (or every score is NaN).
    static std::optional<QUuid> scoreRows(const std::vector<float>& query,
                                          const std::vector<VectorRow>& rows);

    // The style's non-empty samples in ascending sort order, joined by "\n---\n".
    static AttributedText samplesText(const Style& style);
    // The same samples as trimmed plain text, blank ones left out: what the indexer embeds.
    static QString embeddableText(const Style& style);

private:
    std::shared_ptr<NLContextualEmbeddingProvider> m_provider;
    SerialWorker m_scoring;
};

} // namespace penwick
