#pragma once

#include "ai/EmbeddingIndexerLoop.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class ModelContainer;
class ModelContext;
class Template;
class TemplateBodyTranslator;
class TemplateEmbedding;
class TemplateEmbeddingService;

// Keeps one embedding row per template of the workspace up to date while the user is signed in.
// Each sweep, on the main thread, a page of the workspace a turn of the event loop: reads the rows
// and flags those of an older model version or of a model that is no longer the one their script
// uses, reads the templates, creating rows for new ones and flagging rows of those edited since
// they were embedded, and deletes rows whose template is gone; then embeds the flagged rows,
// oldest first, four at a time with one save per batch, the language check and the vector off the
// main thread. A template in another script than Latin also gets an English vector of its
// translation (the English bridge), so that a Latin-script query can find it.
//
// A row is stamped with the time its text was read, not the time its vector arrived, so an edit
// made while the vector was being computed flags the row again. A template whose embedding keeps
// failing is held back (EmbeddingRetryBackoff) instead of being retried in a busy loop.
//
// The shell sets the collaborators between stop() and start(); the context and the translator
// must outlive the indexer's use of them (until stop() or destruction).
class TemplateEmbeddingIndexer final : public EmbeddingIndexerLoop {
public:
    static constexpr qint64 kCurrentModelVersion = 1;
    static constexpr int kBatchSize = 4;
    // Records read, or rows deleted, in one turn of the event loop.
    static constexpr int kPageSize = 100;

    TemplateEmbeddingIndexer(Scheduler& scheduler, const Clock& clock);
    ~TemplateEmbeddingIndexer() override;

    ModelContext* modelContext() const { return m_modelContext; }
    void setModelContext(ModelContext* context) { m_modelContext = context; }
    const std::optional<QString>& orgId() const { return m_orgId; }
    void setOrgId(std::optional<QString> orgId) { m_orgId = std::move(orgId); }
    const std::shared_ptr<TemplateEmbeddingService>& embeddingService() const {
        return m_embeddingService;
    }
    void setEmbeddingService(std::shared_ptr<TemplateEmbeddingService> service) {
        m_embeddingService = std::move(service);
    }
    TemplateBodyTranslator* translator() const { return m_translator; }
    void setTranslator(TemplateBodyTranslator* translator) { m_translator = translator; }

    // Begins sweeping unless a loop exists; without a context or service logs a warning and does
    // nothing.
    void start();
    // Ends the loop, its pause and every English bridge; nothing when no loop exists.
    void stop();

    // English bridges launched since the last stop() that have not ended.
    int activeBridgeCount() const { return m_activeBridges; }
    const EmbeddingRetryBackoff& retryBackoff() const { return m_backoff; }
    void setPageSize(int records) { m_pageSize = std::max(1, records); }

protected:
    Task<bool> sweep(CancellationToken token) override;

private:
    struct Pass;
    // The steps of a sweep, each a page of the workspace a turn of the event loop (`turn`: false
    // when the sweep must end); false when the sweep ends there.
    Task<bool> readRows(ModelContainer& store, TemplateEmbeddingService& service,
                        const std::function<Task<bool>()>& turn, Pass& pass);
    Task<bool> readTemplates(ModelContext& templates, const std::function<Task<bool>()>& turn,
                             Pass& pass);
    Task<bool> deleteOrphans(ModelContainer& store, const std::function<Task<bool>()>& turn,
                             Pass& pass);
    Task<bool> drain(CancellationToken token, ModelContext& context,
                     std::shared_ptr<TemplateEmbeddingService> service, Pass& pass);
    // `known` is the row's template when the caller has it at hand; otherwise it is looked up.
    Task<> embedRow(std::shared_ptr<TemplateEmbedding> row, std::shared_ptr<Template> known,
                    ModelContext& context, ModelContext& rows,
                    std::shared_ptr<TemplateEmbeddingService> service);
    void launchBridge(const QUuid& templateId, const QDateTime& rowStamp, const QString& text,
                      const QString& sourceLanguage,
                      std::shared_ptr<TemplateEmbeddingService> service);
    Task<> bridgeToEnglish(QUuid templateId, QDateTime rowStamp, QString text,
                           QString sourceLanguage, std::optional<QString> orgId,
                           ModelContext* context, TemplateBodyTranslator* translator,
                           std::shared_ptr<TemplateEmbeddingService> service,
                           CancellationToken token);

    ModelContext* m_modelContext = nullptr;
    // The rows' context of the batch under way, if any.
    ModelContext* m_sweepRows = nullptr;
    std::optional<QString> m_orgId;
    std::shared_ptr<TemplateEmbeddingService> m_embeddingService;
    TemplateBodyTranslator* m_translator = nullptr;
    CancellationSource m_bridges;
    int m_activeBridges = 0;
    std::uint64_t m_bridgeGeneration = 0;
    EmbeddingRetryBackoff m_backoff;
    int m_pageSize = kPageSize;
};

} // namespace penwick
