#include "ai/TemplateEmbeddingIndexer.h"

#include "ai/EmbeddingWorkspaceScope.h"
#include "ai/TemplateEmbeddingService.h"
#include "foundation/Error.h"
#include "logging/Log.h"
#include "model/FloatVectorCodec.h"
#include "model/Template.h"
#include "model/TemplateEmbedding.h"
#include "platform/store/ModelContext.h"
#include "translation/BackgroundTranslationBroker.h"

#include <QHash>
#include <QSet>

namespace penwick {

namespace {

const Log::Category kAi = Log::Category::ai;

QString orgIdText(const std::optional<QString>& orgId) {
    return orgId.value_or(QStringLiteral("personal"));
}

Log::Metadata errorMetadata(const std::exception& error, Log::Metadata metadata = {}) {
    metadata.insert(QStringLiteral("error"), embeddingErrorDescription(error));
    return metadata;
}

QDateTime editStamp(const Template& t) {
    return t.updatedAt().value_or(t.createdAt());
}

// Title and body, each trimmed, the empty ones left out, joined by a line break.
QString embeddableText(const Template& t) {
    QStringList parts;
    for (const QString& part : {t.title().trimmed(), t.body().trimmed()}) {
        if (!part.isEmpty()) {
            parts.append(part);
        }
    }
    return parts.join(QLatin1Char('\n'));
}

TemplateEmbeddingScript rowScript(const TemplateEmbedding& row) {
    return TemplateEmbeddingScripts::fromRawValue(row.nativeScriptCode())
        .value_or(TemplateEmbeddingScript::latin);
}

void flag(TemplateEmbedding& row, const QDateTime& now) {
    row.setNeedsReindex(true);
    row.setUpdatedAt(now);
}

} // namespace

TemplateEmbeddingIndexer::TemplateEmbeddingIndexer(Scheduler& scheduler, const Clock& clock)
    : EmbeddingIndexerLoop(scheduler, clock) {}

TemplateEmbeddingIndexer::~TemplateEmbeddingIndexer() {
    m_bridges.cancel();
}

void TemplateEmbeddingIndexer::start() {
    if (hasSweepTask()) {
        return;
    }
    if (!m_modelContext || !m_embeddingService) {
        Log::warning(
            kAi,
            QStringLiteral("TemplateEmbeddingIndexer.start skipped — dependencies not configured"));
        return;
    }
    Log::info(kAi, QStringLiteral("TemplateEmbeddingIndexer.start"),
              {{QStringLiteral("orgId"), orgIdText(m_orgId)}});
    startLoop();
}

void TemplateEmbeddingIndexer::stop() {
    if (!hasSweepTask()) {
        return;
    }
    Log::debug(kAi, QStringLiteral("TemplateEmbeddingIndexer.stop"));
    stopLoop();
    m_bridges.cancel();
    m_bridges = CancellationSource();
    ++m_bridgeGeneration;
    m_activeBridges = 0;
}

Task<bool> TemplateEmbeddingIndexer::sweep(CancellationToken token) {
    ModelContext* context = m_modelContext;
    std::shared_ptr<TemplateEmbeddingService> service = m_embeddingService;
    if (!context || !service) {
        co_return false;
    }
    try {
        // The three steps never suspend, so nothing else touches the store meanwhile.
        flagModelVersionBackfill(*context, *service);
        deleteOrphanEmbeddings(*context);
        diffSweep(*context);
    } catch (const CancelledError&) {
        co_return false;
    } catch (const std::exception& error) {
        Log::error(kAi, QStringLiteral("TemplateEmbeddingIndexer sweep failed"), LogError(error),
                   errorMetadata(error));
        co_return false;
    }
    co_return co_await drain(token, *context, std::move(service));
}

void TemplateEmbeddingIndexer::flagModelVersionBackfill(ModelContext& context,
                                                        TemplateEmbeddingService& service) {
    const auto rows =
        context.fetch<TemplateEmbedding>(FetchDescriptor().where(embeddingWorkspaceScope(m_orgId)));
    const MonoTime monotonicNow = scheduler().now();
    const QDateTime stamp = now();
    const NLContextualEmbeddingProvider& provider = service.provider();
    const QString latinModel = provider.modelIdentifier(TemplateEmbeddingScript::latin);
    int olderVersion = 0;
    int otherModel = 0;
    for (const auto& row : rows) {
        if (m_backoff.isHeld(row->templateId(), monotonicNow)) {
            continue;
        }
        if (row->modelVersion() != kCurrentModelVersion) {
            flag(*row, stamp);
            ++olderVersion;
            continue;
        }
        // A vector of a model the script no longer uses would be compared as if it were alike,
        // even when both models give vectors of the same length.
        const bool nativeStale =
            !row->vectorNative().isEmpty() &&
            row->modelIdentifier() != provider.modelIdentifier(rowScript(*row));
        const bool englishStale =
            !row->vectorEnglish().isEmpty() && row->englishModelIdentifier() != latinModel;
        if (!row->needsReindex() && (nativeStale || englishStale)) {
            flag(*row, stamp);
            ++otherModel;
        }
    }
    if (olderVersion + otherModel == 0) {
        return;
    }
    context.save();
    if (olderVersion > 0) {
        Log::info(kAi, QStringLiteral("Flagged embeddings for model-version backfill"),
                  {{QStringLiteral("count"), QString::number(olderVersion)}});
    }
    if (otherModel > 0) {
        Log::info(kAi, QStringLiteral("Flagged embeddings for model change"),
                  {{QStringLiteral("count"), QString::number(otherModel)}});
    }
}

void TemplateEmbeddingIndexer::deleteOrphanEmbeddings(ModelContext& context) {
    QSet<QUuid> live;
    for (const auto& t :
         context.fetch<Template>(FetchDescriptor().where(embeddingWorkspaceScope(m_orgId)))) {
        live.insert(t->stableId());
    }
    int deleted = 0;
    for (const auto& row : context.fetch<TemplateEmbedding>(
             FetchDescriptor().where(embeddingWorkspaceScope(m_orgId)))) {
        if (!live.contains(row->templateId())) {
            m_backoff.forget(row->templateId());
            context.remove(row);
            ++deleted;
        }
    }
    if (deleted > 0) {
        context.save();
        Log::debug(kAi, QStringLiteral("Deleted orphan embeddings"),
                   {{QStringLiteral("count"), QString::number(deleted)}});
    }
}

void TemplateEmbeddingIndexer::diffSweep(ModelContext& context) {
    const auto templates =
        context.fetch<Template>(FetchDescriptor().where(embeddingWorkspaceScope(m_orgId)));
    const auto rows =
        context.fetch<TemplateEmbedding>(FetchDescriptor().where(embeddingWorkspaceScope(m_orgId)));
    QHash<QUuid, std::shared_ptr<TemplateEmbedding>> byTemplate;
    for (const auto& row : rows) {
        byTemplate.insert(row->templateId(), row); // the later of two rows wins
    }
    const QDateTime stamp = now();
    bool changed = false;
    for (const auto& t : templates) {
        if (t->title().trimmed().isEmpty() && t->body().trimmed().isEmpty()) {
            continue;
        }
        const auto found = byTemplate.constFind(t->stableId());
        if (found == byTemplate.cend()) {
            auto row = std::make_shared<TemplateEmbedding>();
            row->setId(QUuid::createUuid());
            row->setTemplateId(t->stableId());
            row->setOrgId(t->orgId());
            row->setTeamId(t->teamId());
            row->setModelIdentifier(QString());
            row->setModelVersion(0);
            row->setDimension(0);
            row->setVectorNative(QByteArray());
            row->setVectorEnglish(QByteArray());
            row->setEnglishModelIdentifier(QString());
            row->setNativeScriptCode(QString());
            row->setNeedsReindex(true);
            row->setUpdatedAt(stamp);
            context.insert(row);
            changed = true;
            continue;
        }
        TemplateEmbedding& row = **found;
        if (editStamp(*t) > row.updatedAt() && !row.needsReindex()) {
            flag(row, stamp);
            m_backoff.forget(t->stableId()); // an edit earns a new try
            changed = true;
        }
    }
    if (changed) {
        context.save();
    }
}

Task<bool> TemplateEmbeddingIndexer::drain(CancellationToken token, ModelContext& context,
                                           std::shared_ptr<TemplateEmbeddingService> service) {
    if (token.isCancelled()) {
        co_return false;
    }
    const std::weak_ptr<bool> alive = aliveToken();
    bool processed = false;
    while (true) {
        // Every flagged row, oldest first, read once and worked through in batches: a read per
        // batch would scan the workspace's rows once for every four of them.
        std::vector<std::shared_ptr<TemplateEmbedding>> pending;
        try {
            FetchDescriptor descriptor;
            descriptor.where(embeddingWorkspaceScope(m_orgId))
                .where(Predicate::equal(QStringLiteral("needsReindex"), true))
                .sortedBy(QStringLiteral("updatedAt"));
            pending = context.fetch<TemplateEmbedding>(descriptor);
        } catch (const std::exception& error) {
            Log::error(kAi, QStringLiteral("drain: pending fetch failed"), LogError(error),
                       errorMetadata(error));
            co_return processed;
        }
        if (pending.empty()) {
            co_return processed;
        }
        // The templates, by stable id, read once for the whole queue: looking each one up on its
        // own would read the table once per row. The context hands out its live objects, so an
        // edit made while the queue is worked through is still what a row reads.
        QHash<QUuid, std::shared_ptr<Template>> templates;
        try {
            for (auto& t : context.fetch<Template>()) {
                if (!templates.contains(t->stableId())) {
                    templates.insert(t->stableId(), std::move(t));
                }
            }
        } catch (const std::exception&) {
            templates.clear(); // each row then reads its own template, and reports the failure
        }
        auto next = pending.begin();
        while (next != pending.end()) {
            std::vector<Task<>> children;
            children.reserve(kBatchSize);
            // All rows of the batch start before the first is awaited, so their embeddings
            // overlap. A row handled meanwhile (embedded, deleted) is left out.
            for (; next != pending.end() && int(children.size()) < kBatchSize; ++next) {
                if ((*next)->needsReindex() && !(*next)->isDeleted()) {
                    children.push_back(
                        embedRow(*next, templates.value((*next)->templateId()), context, service));
                }
            }
            if (children.empty()) {
                break;
            }
            for (auto& child : children) {
                co_await child;
            }
            if (alive.expired()) {
                co_return false;
            }
            try {
                context.save();
            } catch (const std::exception& error) {
                Log::error(kAi, QStringLiteral("drain: batch save failed"), LogError(error),
                           errorMetadata(error));
                co_return processed;
            }
            if (token.isCancelled()) {
                co_return true;
            }
            processed = true;
        }
    }
}

Task<> TemplateEmbeddingIndexer::embedRow(std::shared_ptr<TemplateEmbedding> row,
                                          std::shared_ptr<Template> known, ModelContext& context,
                                          std::shared_ptr<TemplateEmbeddingService> service) {
    const std::weak_ptr<bool> alive = aliveToken();
    const QUuid templateId = row->templateId();
    // The row is stamped with the time its text was read (or the template's own stamp when
    // that is later), so an edit made while the vector is computed is seen by the next sweep.
    const QDateTime readAt = now();
    QDateTime rowStamp = readAt;
    try {
        if (!known || known->isDeleted()) {
            const auto templates = context.fetch<Template>(
                FetchDescriptor().where(Predicate::equal(QStringLiteral("stableId"), templateId)));
            if (templates.empty()) {
                m_backoff.forget(templateId);
                context.remove(row);
                co_return;
            }
            known = templates.front();
        }
        const std::shared_ptr<Template> t = std::move(known);
        rowStamp = std::max(readAt, editStamp(*t));
        const QString text = embeddableText(*t);
        if (text.isEmpty()) {
            row->setModelIdentifier(
                service->provider().modelIdentifier(TemplateEmbeddingScript::latin));
            row->setModelVersion(kCurrentModelVersion);
            row->setNeedsReindex(false);
            row->setUpdatedAt(rowStamp);
            co_return;
        }
        const QString language = service->provider().detectDominantLanguage(text).value_or(
            t->sourceLanguage().value_or(QStringLiteral("en")));
        const TemplateEmbeddingScript script =
            TemplateEmbeddingScripts::forLanguageOrLatin(language);
        const std::vector<float> vector = co_await service->embed(text, script);
        if (alive.expired() || row->isDeleted()) {
            co_return;
        }
        row->setVectorNative(encodeFloatVector(vector));
        row->setVectorEnglish(QByteArray());
        row->setEnglishModelIdentifier(QString());
        row->setDimension(qint64(vector.size()));
        row->setModelIdentifier(service->provider().modelIdentifier(script));
        row->setModelVersion(kCurrentModelVersion);
        row->setNativeScriptCode(TemplateEmbeddingScripts::rawValue(script));
        row->setNeedsReindex(false);
        row->setUpdatedAt(rowStamp);
        m_backoff.forget(templateId);
        Log::debug(kAi, QStringLiteral("Embedded template"),
                   {{QStringLiteral("script"), TemplateEmbeddingScripts::rawValue(script)},
                    {QStringLiteral("dim"), QString::number(vector.size())}});
        if (script != TemplateEmbeddingScript::latin && m_translator) {
            launchBridge(templateId, rowStamp, text, language, service);
        }
        co_return;
    } catch (const std::exception& error) {
        if (alive.expired()) {
            co_return;
        }
        Log::error(kAi, QStringLiteral("embed failed — clearing needsReindex to break retry loop"),
                   LogError(error),
                   errorMetadata(error, {{QStringLiteral("templateId"),
                                          templateId.toString(QUuid::WithoutBraces).toUpper()}}));
        if (!row->isDeleted()) {
            row->setNeedsReindex(false);
            row->setUpdatedAt(rowStamp);
        }
        m_backoff.recordFailure(templateId, scheduler().now());
    }
}

void TemplateEmbeddingIndexer::launchBridge(const QUuid& templateId, const QDateTime& rowStamp,
                                            const QString& text, const QString& sourceLanguage,
                                            std::shared_ptr<TemplateEmbeddingService> service) {
    ++m_activeBridges;
    spawn([this, templateId, rowStamp, text, sourceLanguage, orgId = m_orgId,
           context = m_modelContext, translator = m_translator, service = std::move(service),
           token = m_bridges.token()]() -> Task<> {
        co_await bridgeToEnglish(templateId, rowStamp, text, sourceLanguage, orgId, context,
                                 translator, service, token);
    });
}

Task<> TemplateEmbeddingIndexer::bridgeToEnglish(
    QUuid templateId, QDateTime rowStamp, QString text, QString sourceLanguage,
    std::optional<QString> orgId, ModelContext* context, TemplateBodyTranslator* translator,
    std::shared_ptr<TemplateEmbeddingService> service, CancellationToken token) {
    const std::weak_ptr<bool> alive = aliveToken();
    const Log::Metadata language{{QStringLiteral("sourceLanguage"), sourceLanguage}};
    // Counts this bridge out however it ends, unless a stop() has reset the count meanwhile.
    struct CountOut {
        TemplateEmbeddingIndexer* indexer;
        std::weak_ptr<bool> alive;
        std::uint64_t generation;
        ~CountOut() {
            if (!alive.expired() && indexer->m_bridgeGeneration == generation) {
                --indexer->m_activeBridges;
            }
        }
    } countOut{this, alive, m_bridgeGeneration};

    const std::optional<QString> english =
        co_await translator->translateToEnglish(text, sourceLanguage);
    if (alive.expired()) {
        co_return;
    }
    if (!english || english->trimmed().isEmpty()) {
        Log::info(kAi, QStringLiteral("english bridge skipped — translator returned nil"),
                  language);
        co_return;
    }
    if (token.isCancelled()) {
        co_return;
    }
    std::vector<float> vector;
    try {
        vector = co_await service->embed(*english, TemplateEmbeddingScript::latin);
    } catch (const std::exception& error) {
        if (!alive.expired()) {
            Log::error(kAi, QStringLiteral("english bridge embed failed"), LogError(error),
                       errorMetadata(error, language));
        }
        co_return;
    }
    if (alive.expired() || token.isCancelled()) {
        co_return;
    }
    if (!sameWorkspace(m_orgId, orgId)) {
        Log::info(kAi, QStringLiteral("english bridge skipped — workspace switched"), language);
        co_return;
    }
    if (!m_modelContext || m_modelContext != context) {
        co_return;
    }
    try {
        const auto rows = context->fetch<TemplateEmbedding>(
            FetchDescriptor().where(Predicate::equal(QStringLiteral("templateId"), templateId)));
        if (rows.empty()) {
            co_return;
        }
        const auto& row = rows.front();
        // A row embedded again since, or flagged to be, no longer holds the text translated here.
        if (!sameWorkspace(row->orgId(), orgId) || row->needsReindex() ||
            row->updatedAt() != rowStamp) {
            co_return;
        }
        row->setVectorEnglish(encodeFloatVector(vector));
        row->setEnglishModelIdentifier(
            service->provider().modelIdentifier(TemplateEmbeddingScript::latin));
        context->save();
        Log::debug(kAi, QStringLiteral("english bridge populated"), language);
    } catch (const std::exception& error) {
        Log::error(kAi, QStringLiteral("english bridge save failed"), LogError(error),
                   errorMetadata(error, language));
    }
}

} // namespace penwick
