#pragma once

#include "ai/EmbeddingIndexerLoop.h"

#include <QString>

#include <memory>
#include <optional>

namespace penwick {

class ModelContext;
class StyleEmbedding;
class StyleEmbeddingService;

// Keeps one embedding row per writing style of the workspace up to date while the user is signed
// in, so that the style for a channel can be chosen by similarity. The twin of the template
// indexer: the same loop, pause, batches, model version and row states, with one vector per style
// made of its samples and no English bridge. A style without samples gets no row.
//
// Rows are stamped with the time their text was read, a style whose embedding keeps failing is
// held back, and rows of a model their script no longer uses are flagged again, as in the
// template indexer.
class StyleEmbeddingIndexer final : public EmbeddingIndexerLoop {
public:
    static constexpr qint64 kCurrentModelVersion = 1;
    static constexpr int kBatchSize = 4;

    StyleEmbeddingIndexer(Scheduler& scheduler, const Clock& clock);
    ~StyleEmbeddingIndexer() override;

    ModelContext* modelContext() const { return m_modelContext; }
    void setModelContext(ModelContext* context) { m_modelContext = context; }
    const std::optional<QString>& orgId() const { return m_orgId; }
    void setOrgId(std::optional<QString> orgId) { m_orgId = std::move(orgId); }
    const std::shared_ptr<StyleEmbeddingService>& embeddingService() const {
        return m_embeddingService;
    }
    void setEmbeddingService(std::shared_ptr<StyleEmbeddingService> service) {
        m_embeddingService = std::move(service);
    }

    // Begins sweeping unless a loop exists; without a context or service logs a warning and does
    // nothing.
    void start();
    // Ends the loop and its pause; nothing when no loop exists. Logs nothing.
    void stop();

    const EmbeddingRetryBackoff& retryBackoff() const { return m_backoff; }

protected:
    Task<bool> sweep(CancellationToken token) override;

private:
    void flagModelVersionBackfill(ModelContext& context, StyleEmbeddingService& service);
    void deleteOrphanEmbeddings(ModelContext& context);
    void diffSweep(ModelContext& context);
    Task<bool> drain(CancellationToken token, ModelContext& context,
                     std::shared_ptr<StyleEmbeddingService> service);
    Task<> embedRow(std::shared_ptr<StyleEmbedding> row, ModelContext& context,
                    std::shared_ptr<StyleEmbeddingService> service);

    ModelContext* m_modelContext = nullptr;
    std::optional<QString> m_orgId;
    std::shared_ptr<StyleEmbeddingService> m_embeddingService;
    EmbeddingRetryBackoff m_backoff;
};

} // namespace penwick
