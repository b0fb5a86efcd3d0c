#include "ai/TemplateEmbeddingIndexer.h"

#include "ai/EmbeddingSweep.h"
#include "ai/TemplateEmbeddingService.h"
#include "foundation/Error.h"
#include "logging/Log.h"
#include "model/FloatVectorCodec.h"
#include "model/Template.h"
#include "model/TemplateEmbedding.h"
#include "platform/store/ModelContext.h"
#include "translation/BackgroundTranslationBroker.h"

#include <QHash>

namespace penwick {

using namespace EmbeddingSweep;

namespace {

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

QUuid templateOf(const TemplateEmbedding& row) {
    return row.templateId();
}

const QString& sweepFailure() {
    static const QString line = QStringLiteral("TemplateEmbeddingIndexer sweep failed");
    return line;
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

// What one sweep has read of the workspace so far. Rows are kept as plain facts and read again
// by their store row when they are to be changed: kept whole, the workspace's vectors would take
// megabytes and tens of ms to let go in one turn.
struct TemplateEmbeddingIndexer::Pass {
    struct Row {
        qint64 storeRow = 0;
        QUuid templateId;
        QDateTime updatedAt;
        bool needsReindex = false;
    };
    // Every row read, in store order, then the rows the sweep made.
    std::vector<Row> rows;
    // The later row of each template, as an index into `rows`.
    QHash<QUuid, std::size_t> byTemplate;
    // The workspace's templates by stable id, as the library's context holds them.
    QHash<QUuid, std::shared_ptr<Template>> templates;
    Flagged flagged;
    Differences differences;

    void add(const TemplateEmbedding& row) {
        byTemplate.insert(row.templateId(), rows.size());
        rows.push_back(
            {row.persistentModelID().rowId, row.templateId(), row.updatedAt(), row.needsReindex()});
    }
};

namespace {

PersistentIdentifier storeRowOf(qint64 row) {
    return {&TemplateEmbedding::entityDescription(), row};
}

} // namespace

Task<bool> TemplateEmbeddingIndexer::sweep(CancellationToken token) {
    ModelContext* context = m_modelContext;
    std::shared_ptr<TemplateEmbeddingService> service = m_embeddingService;
    if (!context || !service) {
        co_return false;
    }
    // The workspace is read a page a turn of the event loop, so input and painting get their turn
    // in between: a read of the whole of it takes tens of ms at 10,000 templates.
    const std::weak_ptr<bool> alive = aliveToken();
    const std::function<Task<bool>()> turn = [this, token, alive, context]() -> Task<bool> {
        const bool wanted = co_await nextTurn(token);
        co_return wanted && !alive.expired() && m_modelContext == context;
    };
    Pass pass;
    // One await a statement: g++ 12 starts the awaits of a || chain all at once.
    if (!co_await readRows(context->container(), *service, turn, pass)) {
        co_return false;
    }
    if (!co_await readTemplates(*context, turn, pass)) {
        co_return false;
    }
    if (!co_await deleteOrphans(context->container(), turn, pass)) {
        co_return false;
    }
    const bool drained = co_await drain(token, *context, std::move(service), pass);
    co_return drained;
}

Task<bool> TemplateEmbeddingIndexer::readRows(ModelContainer& store,
                                              TemplateEmbeddingService& service,
                                              const std::function<Task<bool>()>& turn, Pass& pass) {
    const NLContextualEmbeddingProvider& provider = service.provider();
    const QString latinModel = provider.modelIdentifier(TemplateEmbeddingScript::latin);
    // A vector of a model the script no longer uses would be compared as if it were alike, even
    // when both models give vectors of the same length.
    const OutdatedRows<TemplateEmbedding> outdated{
        m_backoff,
        scheduler().now(),
        now(),
        kCurrentModelVersion,
        templateOf,
        [&](const TemplateEmbedding& row) {
            const bool nativeStale =
                !row.vectorNative().isEmpty() &&
                row.modelIdentifier() != provider.modelIdentifier(rowScript(row));
            const bool englishStale =
                !row.vectorEnglish().isEmpty() && row.englishModelIdentifier() != latinModel;
            return nativeStale || englishStale;
        }};
    // Each page in a context of its own, let go with the next.
    std::unique_ptr<ModelContext> page;
    const std::function<std::vector<std::shared_ptr<TemplateEmbedding>>(const FetchDescriptor&)>
        fetchPage = [&](const FetchDescriptor& descriptor) {
            page = std::make_unique<ModelContext>(store);
            return page->fetch<TemplateEmbedding>(descriptor);
        };
    const std::function<bool(const std::vector<std::shared_ptr<TemplateEmbedding>>&)> visit =
        [&](const std::vector<std::shared_ptr<TemplateEmbedding>>& rows) {
            bool flagged = false;
            for (const auto& row : rows) {
                flagged = outdated.flag(*row, pass.flagged) || flagged;
                pass.add(*row);
            }
            if (flagged) {
                page->save();
            }
            return true;
        };
    const FetchDescriptor workspace = FetchDescriptor().where(embeddingWorkspaceScope(m_orgId));
    const bool read = co_await readPaged<TemplateEmbedding>(fetchPage, workspace, m_pageSize,
                                                            sweepFailure(), turn, visit);
    if (pass.flagged.olderVersion > 0) {
        Log::info(kAi, QStringLiteral("Flagged embeddings for model-version backfill"),
                  {{QStringLiteral("count"), QString::number(pass.flagged.olderVersion)}});
    }
    if (pass.flagged.otherModel > 0) {
        Log::info(kAi, QStringLiteral("Flagged embeddings for model change"),
                  {{QStringLiteral("count"), QString::number(pass.flagged.otherModel)}});
    }
    co_return read;
}

Task<bool> TemplateEmbeddingIndexer::readTemplates(ModelContext& templates,
                                                   const std::function<Task<bool>()>& turn,
                                                   Pass& pass) {
    const ItemDiff<Template, TemplateEmbedding> diff{
        m_backoff, now(),
        [](const Template& t) {
            return !t.title().trimmed().isEmpty() || !t.body().trimmed().isEmpty();
        },
        [](const Template& t) {
            auto row = std::make_shared<TemplateEmbedding>();
            row->setTemplateId(t.stableId());
            row->setTeamId(t.teamId());
            row->setVectorNative(QByteArray());
            row->setVectorEnglish(QByteArray());
            row->setEnglishModelIdentifier(QString());
            return row;
        },
        [](const Template&, const QDateTime&, const QDateTime&) {}};
    const std::function<std::vector<std::shared_ptr<Template>>(const FetchDescriptor&)> fetchPage =
        [&templates](const FetchDescriptor& descriptor) {
            return templates.fetch<Template>(descriptor);
        };
    const std::function<bool(const std::vector<std::shared_ptr<Template>>&)> visit =
        [&](const std::vector<std::shared_ptr<Template>>& page) {
            ModelContext rows(templates.container());
            for (const auto& t : page) {
                if (pass.templates.contains(t->stableId())) {
                    continue; // a copy of a template already seen: its row is that one's
                }
                pass.templates.insert(t->stableId(), t);
                ++pass.differences.items;
                if (!diff.embeddable(*t)) {
                    continue;
                }
                const auto known = pass.byTemplate.constFind(t->stableId());
                if (known == pass.byTemplate.cend()) {
                    pass.add(*diff.create(rows, *t, pass.differences));
                    continue;
                }
                Pass::Row& info = pass.rows[*known];
                if (diff.edited(*t, info.updatedAt, info.needsReindex)) {
                    const auto row = std::static_pointer_cast<TemplateEmbedding>(
                        rows.record(storeRowOf(info.storeRow)));
                    if (row) {
                        diff.reflag(*t, *row, pass.differences);
                        info.updatedAt = row->updatedAt();
                        info.needsReindex = true;
                    }
                }
            }
            if (rows.hasChanges()) {
                rows.save();
            }
            return true;
        };
    const FetchDescriptor workspace = FetchDescriptor().where(embeddingWorkspaceScope(m_orgId));
    const bool read =
        co_await readPaged<Template>(fetchPage, workspace, m_pageSize, sweepFailure(), turn, visit);
    co_return read;
}

Task<bool> TemplateEmbeddingIndexer::deleteOrphans(ModelContainer& store,
                                                   const std::function<Task<bool>()>& turn,
                                                   Pass& pass) {
    std::vector<std::size_t> orphans;
    for (std::size_t i = 0; i < pass.rows.size(); ++i) {
        if (!pass.templates.contains(pass.rows[i].templateId)) {
            orphans.push_back(i);
        }
    }
    for (std::size_t done = 0; done < orphans.size();) {
        if (!co_await turn()) {
            co_return false;
        }
        const std::size_t end = std::min(orphans.size(), done + std::size_t(m_pageSize));
        const bool deleted = runSteps(sweepFailure(), [&] {
            ModelContext rows(store);
            for (std::size_t i = done; i < end; ++i) {
                Pass::Row& info = pass.rows[orphans[i]];
                m_backoff.forget(info.templateId);
                if (auto row = rows.record(storeRowOf(info.storeRow))) {
                    rows.remove(row);
                }
                info.needsReindex = false;
            }
            rows.save();
        });
        if (!deleted) {
            co_return false;
        }
        done = end;
    }
    if (!orphans.empty()) {
        Log::debug(kAi, QStringLiteral("Deleted orphan embeddings"),
                   {{QStringLiteral("count"), QString::number(orphans.size())}});
    }
    co_return true;
}

Task<bool> TemplateEmbeddingIndexer::drain(CancellationToken token, ModelContext& context,
                                           std::shared_ptr<TemplateEmbeddingService> service,
                                           Pass& pass) {
    if (token.isCancelled()) {
        co_return false;
    }
    // The flagged rows' store rows, oldest first, as the store would sort them.
    std::vector<std::pair<qint64, qint64>> queue;
    for (const Pass::Row& row : pass.rows) {
        if (row.needsReindex) {
            queue.emplace_back(row.updatedAt.toMSecsSinceEpoch(), row.storeRow);
        }
    }
    std::stable_sort(queue.begin(), queue.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each batch is read and saved in a context of its own, let go with the next. English bridges
    // that end while a batch runs write through it: their row's new vector may not be saved yet.
    std::unique_ptr<ModelContext> batch;
    struct Current {
        TemplateEmbeddingIndexer* indexer;
        std::weak_ptr<bool> alive;
        std::unique_ptr<ModelContext>& batch;
        ~Current() {
            // A sweep of an earlier loop may end after a later one began.
            if (!alive.expired() && indexer->m_sweepRows == batch.get()) {
                indexer->m_sweepRows = nullptr;
            }
        }
    } current{this, aliveToken(), batch};
    auto next = queue.begin();
    const std::function<std::vector<std::shared_ptr<TemplateEmbedding>>()> nextBatch = [&] {
        if (m_sweepRows == batch.get()) {
            m_sweepRows = nullptr;
        }
        batch = std::make_unique<ModelContext>(context.container());
        std::vector<std::shared_ptr<TemplateEmbedding>> rows;
        for (; next != queue.end() && int(rows.size()) < kBatchSize; ++next) {
            // A row deleted or embedded meanwhile is left out.
            const auto row = std::static_pointer_cast<TemplateEmbedding>(
                batch->record(storeRowOf(next->second)));
            if (row && row->needsReindex()) {
                rows.push_back(row);
            }
        }
        m_sweepRows = batch.get();
        return rows;
    };
    const std::function<void()> saveBatch = [&batch] { batch->save(); };
    // The context hands out its live objects, so an edit made while the queue is worked through
    // is still what a row reads.
    const std::function<Task<>(const std::shared_ptr<TemplateEmbedding>&)> embed =
        [this, &context, &batch, service, &pass](const std::shared_ptr<TemplateEmbedding>& row) {
            return embedRow(row, pass.templates.value(row->templateId()), context, *batch, service);
        };
    bool processed = false;
    const QString saveFailure = QStringLiteral("drain: batch save failed");
    const std::weak_ptr<bool> alive = aliveToken();
    const std::optional<bool> ended = co_await drainBatches<TemplateEmbedding>(
        token, alive, saveFailure, nextBatch, saveBatch, embed, processed);
    co_return ended.value_or(processed);
}

Task<> TemplateEmbeddingIndexer::embedRow(std::shared_ptr<TemplateEmbedding> row,
                                          std::shared_ptr<Template> known, ModelContext& context,
                                          ModelContext& rows,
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
                rows.remove(row);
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
        // Named, not a temporary: g++ 12 destroys temporaries of an awaited expression twice.
        const QString fallback = t->sourceLanguage().value_or(QStringLiteral("en"));
        NLContextualEmbeddingProvider::ScriptedVector embedded =
            co_await service->embedInDominantScript(text, fallback);
        if (alive.expired() || row->isDeleted()) {
            co_return;
        }
        const QString& language = embedded.language;
        const TemplateEmbeddingScript script = embedded.script;
        const std::vector<float> vector = std::move(embedded.vector);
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
        // The running sweep's rows, or a context of its own once that sweep has ended.
        std::optional<ModelContext> ownRows;
        ModelContext& rowContext =
            m_sweepRows ? *m_sweepRows : ownRows.emplace(context->container());
        const auto rows = rowContext.fetch<TemplateEmbedding>(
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
        rowContext.save();
        Log::debug(kAi, QStringLiteral("english bridge populated"), language);
    } catch (const std::exception& error) {
        Log::error(kAi, QStringLiteral("english bridge save failed"), LogError(error),
                   errorMetadata(error, language));
    }
}

} // namespace penwick
