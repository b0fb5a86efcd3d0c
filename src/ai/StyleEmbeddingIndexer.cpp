#include "ai/StyleEmbeddingIndexer.h"

#include "ai/EmbeddingWorkspaceScope.h"
#include "ai/StyleEmbeddingService.h"
#include "foundation/Error.h"
#include "logging/Log.h"
#include "model/FloatVectorCodec.h"
#include "model/Style.h"
#include "model/StyleEmbedding.h"
#include "platform/store/ModelContext.h"

#include <QHash>
#include <QLocale>
#include <QSet>

namespace penwick {

namespace {

const Log::Category kAi = Log::Category::ai;

QString orgIdText(const std::optional<QString>& orgId) {
    return orgId.value_or(QStringLiteral("personal"));
}

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

Log::Metadata errorMetadata(const std::exception& error, Log::Metadata metadata = {}) {
    metadata.insert(QStringLiteral("error"), embeddingErrorDescription(error));
    return metadata;
}

QDateTime editStamp(const Style& style) {
    return style.updatedAt().value_or(style.createdAt());
}

QString secondsText(const QDateTime& date) {
    return QString::number(double(date.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
}

TemplateEmbeddingScript rowScript(const StyleEmbedding& row) {
    return TemplateEmbeddingScripts::fromRawValue(row.nativeScriptCode())
        .value_or(TemplateEmbeddingScript::latin);
}

void flag(StyleEmbedding& row, const QDateTime& now) {
    row.setNeedsReindex(true);
    row.setUpdatedAt(now);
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
    try {
        flagModelVersionBackfill(*context, *service);
        deleteOrphanEmbeddings(*context);
        diffSweep(*context);
    } catch (const CancelledError&) {
        co_return false;
    } catch (const std::exception& error) {
        Log::error(kAi, QStringLiteral("StyleEmbeddingIndexer sweep failed"), LogError(error),
                   errorMetadata(error));
        co_return false;
    }
    co_return co_await drain(token, *context, std::move(service));
}

void StyleEmbeddingIndexer::flagModelVersionBackfill(ModelContext& context,
                                                     StyleEmbeddingService& service) {
    const auto rows =
        context.fetch<StyleEmbedding>(FetchDescriptor().where(embeddingWorkspaceScope(m_orgId)));
    const MonoTime monotonicNow = scheduler().now();
    const QDateTime stamp = now();
    int olderVersion = 0;
    int otherModel = 0;
    for (const auto& row : rows) {
        if (m_backoff.isHeld(row->styleId(), monotonicNow)) {
            continue;
        }
        if (row->modelVersion() != kCurrentModelVersion) {
            flag(*row, stamp);
            ++olderVersion;
            continue;
        }
        const bool stale =
            !row->vector().isEmpty() &&
            row->modelIdentifier() != service.provider().modelIdentifier(rowScript(*row));
        if (stale && !row->needsReindex()) {
            flag(*row, stamp);
            ++otherModel;
        }
    }
    if (olderVersion + otherModel == 0) {
        return;
    }
    context.save();
    if (olderVersion > 0) {
        Log::info(kAi, QStringLiteral("StyleEmbeddingIndexer flagged for model-version backfill"),
                  {{QStringLiteral("count"), QString::number(olderVersion)}});
    }
    if (otherModel > 0) {
        Log::info(kAi, QStringLiteral("StyleEmbeddingIndexer flagged for model change"),
                  {{QStringLiteral("count"), QString::number(otherModel)}});
    }
}

void StyleEmbeddingIndexer::deleteOrphanEmbeddings(ModelContext& context) {
    QSet<QUuid> live;
    for (const auto& style :
         context.fetch<Style>(FetchDescriptor().where(embeddingWorkspaceScope(m_orgId)))) {
        live.insert(style->stableId());
    }
    const auto rows =
        context.fetch<StyleEmbedding>(FetchDescriptor().where(embeddingWorkspaceScope(m_orgId)));
    int deleted = 0;
    for (const auto& row : rows) {
        if (!live.contains(row->styleId())) {
            m_backoff.forget(row->styleId());
            context.remove(row);
            ++deleted;
        }
    }
    if (deleted > 0) {
        context.save();
        Log::warning(kAi, QStringLiteral("StyleEmbeddingIndexer deleted orphan embeddings"),
                     {{QStringLiteral("deleted"), QString::number(deleted)},
                      {QStringLiteral("liveStyles"), QString::number(live.size())},
                      {QStringLiteral("totalEmbeddings"), QString::number(rows.size())}});
    }
}

void StyleEmbeddingIndexer::diffSweep(ModelContext& context) {
    const auto styles =
        context.fetch<Style>(FetchDescriptor().where(embeddingWorkspaceScope(m_orgId)));
    const auto rows =
        context.fetch<StyleEmbedding>(FetchDescriptor().where(embeddingWorkspaceScope(m_orgId)));
    QHash<QUuid, std::shared_ptr<StyleEmbedding>> byStyle;
    for (const auto& row : rows) {
        byStyle.insert(row->styleId(), row); // the later of two rows wins
    }
    const QDateTime stamp = now();
    int reflagged = 0;
    int createdPlaceholders = 0;
    for (const auto& style : styles) {
        if (style->samples().empty()) {
            continue;
        }
        const auto found = byStyle.constFind(style->stableId());
        if (found == byStyle.cend()) {
            auto row = std::make_shared<StyleEmbedding>();
            row->setId(QUuid::createUuid());
            row->setStyleId(style->stableId());
            row->setOrgId(style->orgId());
            row->setModelIdentifier(QString());
            row->setModelVersion(0);
            row->setDimension(0);
            row->setVector(QByteArray());
            row->setNativeScriptCode(QString());
            row->setNeedsReindex(true);
            row->setUpdatedAt(stamp);
            context.insert(row);
            ++createdPlaceholders;
            continue;
        }
        StyleEmbedding& row = **found;
        const QDateTime styleStamp = editStamp(*style);
        const QDateTime rowUpdated = row.updatedAt();
        if (styleStamp > rowUpdated && !row.needsReindex()) {
            flag(row, stamp);
            m_backoff.forget(style->stableId()); // an edit earns a new try
            ++reflagged;
            Log::warning(
                kAi, QStringLiteral("StyleEmbeddingIndexer re-flagging via updatedAt"),
                {{QStringLiteral("styleId"), idText(style->stableId())},
                 {QStringLiteral("name"), style->name()},
                 {QStringLiteral("styleUpdated"), secondsText(styleStamp)},
                 {QStringLiteral("rowUpdated"), secondsText(rowUpdated)},
                 {QStringLiteral("diffMs"), QString::number(rowUpdated.msecsTo(styleStamp))}});
        }
    }
    if (reflagged + createdPlaceholders > 0) {
        context.save();
        Log::warning(kAi, QStringLiteral("StyleEmbeddingIndexer diffSweep mutated"),
                     {{QStringLiteral("reflagged"), QString::number(reflagged)},
                      {QStringLiteral("createdPlaceholders"), QString::number(createdPlaceholders)},
                      {QStringLiteral("totalStyles"), QString::number(styles.size())}});
    }
}

Task<bool> StyleEmbeddingIndexer::drain(CancellationToken token, ModelContext& context,
                                        std::shared_ptr<StyleEmbeddingService> service) {
    if (token.isCancelled()) {
        co_return false;
    }
    const std::weak_ptr<bool> alive = aliveToken();
    bool processed = false;
    while (true) {
        // Every flagged row, oldest first, read once and worked through in batches.
        std::vector<std::shared_ptr<StyleEmbedding>> pending;
        try {
            FetchDescriptor descriptor;
            descriptor.where(embeddingWorkspaceScope(m_orgId))
                .where(Predicate::equal(QStringLiteral("needsReindex"), true))
                .sortedBy(QStringLiteral("updatedAt"));
            pending = context.fetch<StyleEmbedding>(descriptor);
        } catch (const std::exception& error) {
            Log::error(kAi, QStringLiteral("StyleEmbeddingIndexer.drain pending fetch failed"),
                       LogError(error), errorMetadata(error));
            co_return processed;
        }
        if (pending.empty()) {
            co_return processed;
        }
        auto next = pending.begin();
        while (next != pending.end()) {
            std::vector<Task<>> children;
            children.reserve(kBatchSize);
            for (; next != pending.end() && int(children.size()) < kBatchSize; ++next) {
                if ((*next)->needsReindex() && !(*next)->isDeleted()) {
                    children.push_back(embedRow(*next, context, service));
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
                Log::error(kAi, QStringLiteral("StyleEmbeddingIndexer.drain batch save failed"),
                           LogError(error), errorMetadata(error));
                co_return processed;
            }
            if (token.isCancelled()) {
                co_return true;
            }
            processed = true;
        }
    }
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
