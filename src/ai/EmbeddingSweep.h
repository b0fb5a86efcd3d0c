#pragma once

#include "ai/EmbeddingIndexerLoop.h"
#include "ai/EmbeddingWorkspaceScope.h"
#include "ai/TemplateEmbeddingScript.h"
#include "logging/Log.h"
#include "platform/store/ModelContext.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The steps of a sweep that the template and the style indexer share, over their own item and
// embedding-row types. An indexer passes what differs (the id of a row's item, what makes a row
// stale, how a new row looks, its log lines); the steps count what they did and the indexer logs.
namespace penwick::EmbeddingSweep {

inline constexpr Log::Category kAi = Log::Category::ai;

QString orgIdText(const std::optional<QString>& orgId);
Log::Metadata errorMetadata(const std::exception& error, Log::Metadata metadata = {});

// Runs the steps of a sweep that never suspend (so nothing else touches the store meanwhile);
// false when they were cancelled or failed (logged as `failure`), and the sweep ends there.
bool runSteps(const QString& failure, const std::function<void()>& steps);

template <typename Item> QDateTime editStamp(const Item& item) {
    return item.updatedAt().value_or(item.createdAt());
}

template <typename Row> TemplateEmbeddingScript rowScript(const Row& row) {
    return TemplateEmbeddingScripts::fromRawValue(row.nativeScriptCode())
        .value_or(TemplateEmbeddingScript::latin);
}

template <typename Row> void flag(Row& row, const QDateTime& now) {
    row.setNeedsReindex(true);
    row.setUpdatedAt(now);
}

struct Flagged {
    int olderVersion = 0;
    int otherModel = 0;
};

// Flags the workspace's rows of another model version, and the rows not yet flagged that hold a
// vector of a model their script no longer uses (`stale`); rows whose item is held back are left
// alone. Saves when it flagged any.
template <typename Row>
Flagged flagOutdated(ModelContext& context, const std::optional<QString>& orgId,
                     const EmbeddingRetryBackoff& backoff, MonoTime monotonicNow,
                     const QDateTime& stamp, qint64 currentVersion,
                     const std::function<QUuid(const Row&)>& itemId,
                     const std::function<bool(const Row&)>& stale) {
    Flagged flagged;
    for (const auto& row :
         context.fetch<Row>(FetchDescriptor().where(embeddingWorkspaceScope(orgId)))) {
        if (backoff.isHeld(itemId(*row), monotonicNow)) {
            continue;
        }
        if (row->modelVersion() != currentVersion) {
            flag(*row, stamp);
            ++flagged.olderVersion;
        } else if (!row->needsReindex() && stale(*row)) {
            flag(*row, stamp);
            ++flagged.otherModel;
        }
    }
    if (flagged.olderVersion + flagged.otherModel > 0) {
        context.save();
    }
    return flagged;
}

struct Orphans {
    int deleted = 0;
    qsizetype liveItems = 0;
    qsizetype rows = 0;
};

// Deletes the workspace's rows whose item is gone, and their items' waits. Items are read in
// `items`, rows in `rows` (the same context, or one of the rows' own). Saves `rows` when it
// deleted any.
template <typename Item, typename Row>
Orphans deleteOrphans(ModelContext& items, ModelContext& rows, const std::optional<QString>& orgId,
                      EmbeddingRetryBackoff& backoff,
                      const std::function<QUuid(const Row&)>& itemId) {
    QSet<QUuid> live;
    for (const auto& item :
         items.fetch<Item>(FetchDescriptor().where(embeddingWorkspaceScope(orgId)))) {
        live.insert(item->stableId());
    }
    const auto stored = rows.fetch<Row>(FetchDescriptor().where(embeddingWorkspaceScope(orgId)));
    Orphans orphans{0, live.size(), qsizetype(stored.size())};
    for (const auto& row : stored) {
        if (!live.contains(itemId(*row))) {
            backoff.forget(itemId(*row));
            rows.remove(row);
            ++orphans.deleted;
        }
    }
    if (orphans.deleted > 0) {
        rows.save();
    }
    return orphans;
}

struct Differences {
    int reflagged = 0;
    int created = 0;
    qsizetype items = 0;
};

// Gives each item of the workspace that `embeddable` accepts a row: a new one (`newRow`, already
// flagged) when it has none, and flags the row, not flagged yet, of an item edited since it was
// stamped (`reflagging` is told first, with the item's and the row's stamps); an edit earns the
// item a new try. Of two rows of one item the later wins. Items are read in `items`, rows in
// `rows`; saves `rows` when it changed any.
template <typename Item, typename Row>
Differences
diffItems(ModelContext& items, ModelContext& rows, const std::optional<QString>& orgId,
          EmbeddingRetryBackoff& backoff, const QDateTime& stamp,
          const std::function<QUuid(const Row&)>& itemId,
          const std::function<bool(const Item&)>& embeddable,
          const std::function<std::shared_ptr<Row>(const Item&)>& newRow,
          const std::function<void(const Item&, const QDateTime&, const QDateTime&)>& reflagging) {
    const auto live = items.fetch<Item>(FetchDescriptor().where(embeddingWorkspaceScope(orgId)));
    QHash<QUuid, std::shared_ptr<Row>> byItem;
    for (const auto& row :
         rows.fetch<Row>(FetchDescriptor().where(embeddingWorkspaceScope(orgId)))) {
        byItem.insert(itemId(*row), row);
    }
    Differences differences;
    differences.items = qsizetype(live.size());
    for (const auto& item : live) {
        if (!embeddable(*item)) {
            continue;
        }
        const auto found = byItem.constFind(item->stableId());
        if (found == byItem.cend()) {
            auto row = newRow(*item);
            row->setId(QUuid::createUuid());
            row->setOrgId(item->orgId());
            row->setModelIdentifier(QString());
            row->setModelVersion(0);
            row->setDimension(0);
            row->setNativeScriptCode(QString());
            row->setNeedsReindex(true);
            row->setUpdatedAt(stamp);
            rows.insert(row);
            ++differences.created;
            continue;
        }
        Row& row = **found;
        const QDateTime itemStamp = editStamp(*item);
        if (itemStamp > row.updatedAt() && !row.needsReindex()) {
            reflagging(*item, itemStamp, row.updatedAt());
            flag(row, stamp);
            backoff.forget(item->stableId());
            ++differences.reflagged;
        }
    }
    if (differences.reflagged + differences.created > 0) {
        rows.save();
    }
    return differences;
}

// The log lines of a drain that failed.
struct DrainFailures {
    QString pendingFetch;
    QString batchSave;
};

// Embeds every flagged row of the workspace, oldest first: read once (a read per batch would scan
// the workspace's rows once for every batch) and worked through `batchSize` at a time, all rows of
// a batch started before the first is awaited, one save per batch. A row handled meanwhile
// (embedded, deleted) is left out. `pendingRead` is told of each read. True when it saved work.
template <typename Row>
Task<bool> drainFlagged(CancellationToken token, ModelContext& context,
                        std::optional<QString> orgId, std::weak_ptr<bool> alive, int batchSize,
                        DrainFailures failures,
                        std::function<void(const std::vector<std::shared_ptr<Row>>&)> pendingRead,
                        std::function<Task<>(const std::shared_ptr<Row>&)> embed) {
    if (token.isCancelled()) {
        co_return false;
    }
    bool processed = false;
    while (true) {
        std::vector<std::shared_ptr<Row>> pending;
        try {
            FetchDescriptor descriptor;
            descriptor.where(embeddingWorkspaceScope(orgId))
                .where(Predicate::equal(QStringLiteral("needsReindex"), true))
                .sortedBy(QStringLiteral("updatedAt"));
            pending = context.fetch<Row>(descriptor);
        } catch (const std::exception& error) {
            Log::error(kAi, failures.pendingFetch, LogError(error), errorMetadata(error));
            co_return processed;
        }
        if (pending.empty()) {
            co_return processed;
        }
        pendingRead(pending);
        auto next = pending.begin();
        while (next != pending.end()) {
            std::vector<Task<>> children;
            children.reserve(std::size_t(batchSize));
            for (; next != pending.end() && int(children.size()) < batchSize; ++next) {
                if ((*next)->needsReindex() && !(*next)->isDeleted()) {
                    children.push_back(embed(*next));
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
                Log::error(kAi, failures.batchSave, LogError(error), errorMetadata(error));
                co_return processed;
            }
            if (token.isCancelled()) {
                co_return true;
            }
            processed = true;
        }
    }
}

} // namespace penwick::EmbeddingSweep
