#include "ai/StyleEmbeddingIndexer.h"

#include "ai/EmbeddingSweep.h"
#include "ai/StyleEmbeddingService.h"
#include "foundation/Error.h"
#include "logging/Log.h"
#include "model/FloatVectorCodec.h"
#include "model/Style.h"
#include "model/StyleEmbedding.h"
#include "platform/store/ModelContext.h"

#include <QLocale>

namespace penwick {

using namespace EmbeddingSweep;

namespace {

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString secondsText(const QDateTime& date) {
    return QString::number(double(date.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
}

QUuid styleOf(const StyleEmbedding& row) {
    return row.styleId();
}

} // namespace

StyleEmbeddingIndexer::StyleEmbeddingIndexer(Scheduler& scheduler, const Clock& clock)
    : EmbeddingIndexerLoop(scheduler, clock) {}

StyleEmbeddingIndexer::~StyleEmbeddingIndexer() = default;

void StyleEmbeddingIndexer::start() {
    if (hasSweepTask()) {
        return;
    }
    if (!m_modelContext || !m_embeddingService) {
        Log::warning(kAi, QStringLiteral(
                              "StyleEmbeddingIndexer.start skipped — dependencies not configured"));
        return;
    }
    Log::info(kAi, QStringLiteral("StyleEmbeddingIndexer.start"),
              {{QStringLiteral("orgId"), orgIdText(m_orgId)}});
    startLoop();
}

void StyleEmbeddingIndexer::stop() {
    if (hasSweepTask()) {
        stopLoop();
    }
}

Task<bool> StyleEmbeddingIndexer::sweep(CancellationToken token) {
    ModelContext* context = m_modelContext;
    std::shared_ptr<StyleEmbeddingService> service = m_embeddingService;
    if (!context || !service) {
        co_return false;
    }
    if (!runSteps(QStringLiteral("StyleEmbeddingIndexer sweep failed"), [&] {
            flagModelVersionBackfill(*context, *service);
            deleteOrphanEmbeddings(*context);
            diffSweep(*context);
        })) {
        co_return false;
    }
    co_return co_await drain(token, *context, std::move(service));
}

void StyleEmbeddingIndexer::flagModelVersionBackfill(ModelContext& context,
                                                     StyleEmbeddingService& service) {
    const Flagged flagged = flagOutdated<StyleEmbedding>(
        context, m_orgId, m_backoff, scheduler().now(), now(), kCurrentModelVersion, styleOf,
        [&](const StyleEmbedding& row) {
            return !row.vector().isEmpty() &&
                   row.modelIdentifier() != service.provider().modelIdentifier(rowScript(row));
        });
    if (flagged.olderVersion > 0) {
        Log::info(kAi, QStringLiteral("StyleEmbeddingIndexer flagged for model-version backfill"),
                  {{QStringLiteral("count"), QString::number(flagged.olderVersion)}});
    }
    if (flagged.otherModel > 0) {
        Log::info(kAi, QStringLiteral("StyleEmbeddingIndexer flagged for model change"),
                  {{QStringLiteral("count"), QString::number(flagged.otherModel)}});
    }
}

void StyleEmbeddingIndexer::deleteOrphanEmbeddings(ModelContext& context) {
    const Orphans orphans =
        deleteOrphans<Style, StyleEmbedding>(context, context, m_orgId, m_backoff, styleOf);
    if (orphans.deleted > 0) {
        Log::warning(kAi, QStringLiteral("StyleEmbeddingIndexer deleted orphan embeddings"),
                     {{QStringLiteral("deleted"), QString::number(orphans.deleted)},
                      {QStringLiteral("liveStyles"), QString::number(orphans.liveItems)},
                      {QStringLiteral("totalEmbeddings"), QString::number(orphans.rows)}});
    }
}

void StyleEmbeddingIndexer::diffSweep(ModelContext& context) {
    const Differences differences = diffItems<Style, StyleEmbedding>(
        context, context, m_orgId, m_backoff, now(), styleOf,
        [](const Style& style) { return !style.samples().empty(); },
        [](const Style& style) {
            auto row = std::make_shared<StyleEmbedding>();
            row->setStyleId(style.stableId());
            row->setVector(QByteArray());
            return row;
        },
        [](const Style& style, const QDateTime& styleStamp, const QDateTime& rowUpdated) {
            Log::warning(
                kAi, QStringLiteral("StyleEmbeddingIndexer re-flagging via updatedAt"),
                {{QStringLiteral("styleId"), idText(style.stableId())},
                 {QStringLiteral("name"), style.name()},
                 {QStringLiteral("styleUpdated"), secondsText(styleStamp)},
                 {QStringLiteral("rowUpdated"), secondsText(rowUpdated)},
                 {QStringLiteral("diffMs"), QString::number(rowUpdated.msecsTo(styleStamp))}});
        });
    if (differences.reflagged + differences.created > 0) {
        Log::warning(kAi, QStringLiteral("StyleEmbeddingIndexer diffSweep mutated"),
                     {{QStringLiteral("reflagged"), QString::number(differences.reflagged)},
                      {QStringLiteral("createdPlaceholders"), QString::number(differences.created)},
                      {QStringLiteral("totalStyles"), QString::number(differences.items)}});
    }
}

Task<bool> StyleEmbeddingIndexer::drain(CancellationToken token, ModelContext& context,
                                        std::shared_ptr<StyleEmbeddingService> service) {
    // The callables are named locals: built as temporaries inside the co_await below, g++ 12
    // left the drain calling a destroyed one.
    const auto embed = [this, &context, service](const std::shared_ptr<StyleEmbedding>& row) {
        return embedRow(row, context, service);
    };
    const DrainFailures failures{QStringLiteral("StyleEmbeddingIndexer.drain pending fetch failed"),
                                 QStringLiteral("StyleEmbeddingIndexer.drain batch save failed")};
    const auto readNothing = [](const std::vector<std::shared_ptr<StyleEmbedding>>&) {};
    const bool processed = co_await drainFlagged<StyleEmbedding>(
        token, context, m_orgId, aliveToken(), kBatchSize, failures, readNothing, embed);
    co_return processed;
}

Task<> StyleEmbeddingIndexer::embedRow(std::shared_ptr<StyleEmbedding> row, ModelContext& context,
                                       std::shared_ptr<StyleEmbeddingService> service) {
    const std::weak_ptr<bool> alive = aliveToken();
    const QUuid styleId = row->styleId();
    // Stamped with the time the samples were read (or the style's own stamp when later), so an
    // edit made while the vector is computed is seen by the next sweep.
    const QDateTime readAt = now();
    QDateTime rowStamp = readAt;
    try {
        const auto styles = context.fetch<Style>(
            FetchDescriptor().where(Predicate::equal(QStringLiteral("stableId"), styleId)));
        if (styles.empty()) {
            m_backoff.forget(styleId);
            context.remove(row);
            co_return;
        }
        const auto& style = styles.front();
        rowStamp = std::max(readAt, editStamp(*style));
        const QString text = StyleEmbeddingService::embeddableText(*style);
        if (text.isEmpty()) {
            row->setModelIdentifier(
                service->provider().modelIdentifier(TemplateEmbeddingScript::latin));
            row->setModelVersion(kCurrentModelVersion);
            row->setNeedsReindex(false);
            row->setUpdatedAt(rowStamp);
            Log::info(
                kAi,
                QStringLiteral("StyleEmbeddingIndexer skipped — style has no embeddable content"),
                {{QStringLiteral("styleId"), idText(style->stableId())},
                 {QStringLiteral("name"), style->name()}});
            co_return;
        }
        const QString language =
            service->provider().detectDominantLanguage(text).value_or(QStringLiteral("en"));
        const TemplateEmbeddingScript script =
            TemplateEmbeddingScripts::forLanguageOrLatin(language);
        const std::vector<float> vector = co_await service->embed(text, script);
        if (alive.expired() || row->isDeleted()) {
            co_return;
        }
        row->setModelIdentifier(service->provider().modelIdentifier(script));
        row->setModelVersion(kCurrentModelVersion);
        row->setDimension(qint64(vector.size()));
        row->setVector(encodeFloatVector(vector));
        row->setNativeScriptCode(TemplateEmbeddingScripts::rawValue(script));
        row->setNeedsReindex(false);
        row->setUpdatedAt(rowStamp);
        m_backoff.forget(styleId);
        Log::debug(kAi, QStringLiteral("Embedded style"),
                   {{QStringLiteral("script"), TemplateEmbeddingScripts::rawValue(script)},
                    {QStringLiteral("dim"), QString::number(vector.size())}});
    } catch (const std::exception& error) {
        if (alive.expired()) {
            co_return;
        }
        Log::error(
            kAi,
            QStringLiteral(
                "StyleEmbeddingIndexer embed failed — clearing needsReindex to break retry loop"),
            LogError(error), errorMetadata(error, {{QStringLiteral("styleId"), idText(styleId)}}));
        if (!row->isDeleted()) {
            row->setNeedsReindex(false);
            row->setUpdatedAt(rowStamp);
        }
        m_backoff.recordFailure(styleId, scheduler().now());
    }
}

} // namespace penwick
