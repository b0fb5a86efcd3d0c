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

// What makes a row outdated: another model version, or, not flagged yet, a vector of a model its
// script no longer uses (`stale`). Rows whose item is held back are left alone.
template <typename Row> struct OutdatedRows {
    const EmbeddingRetryBackoff& backoff;
    MonoTime monotonicNow;
    QDateTime stamp;
    qint64 currentVersion;
    std::function<QUuid(const Row&)> itemId;
    std::function<bool(const Row&)> stale;

    // Flags `row` when it is outdated, counted in `flagged`; true when it did.
    bool flag(Row& row, Flagged& flagged) const {
        if (backoff.isHeld(itemId(row), monotonicNow)) {
            return false;
        }
        if (row.modelVersion() != currentVersion) {
            EmbeddingSweep::flag(row, stamp);
            ++flagged.olderVersion;
            return true;
        }
        if (!row.needsReindex() && stale(row)) {
            EmbeddingSweep::flag(row, stamp);
            ++flagged.otherModel;
            return true;
        }
        return false;
    }
};

// Flags the workspace's outdated rows (OutdatedRows). Saves when it flagged any.
template <typename Row>
Flagged flagOutdated(ModelContext& context, const std::optional<QString>& orgId,
                     const EmbeddingRetryBackoff& backoff, MonoTime monotonicNow,
                     const QDateTime& stamp, qint64 currentVersion,
                     const std::function<QUuid(const Row&)>& itemId,
                     const std::function<bool(const Row&)>& stale) {
    const OutdatedRows<Row> outdated{backoff, monotonicNow, stamp, currentVersion, itemId, stale};
    Flagged flagged;
    for (const auto& row :
         context.fetch<Row>(FetchDescriptor().where(embeddingWorkspaceScope(orgId)))) {
        outdated.flag(*row, flagged);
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

// How an item and its row are compared: an item that `embeddable` accepts gets a row (`newRow`,
// then flagged) when it has none, and its row, not flagged yet, is flagged when the item was
// edited since the row was stamped (`reflagging` is told first, with the item's and the row's
// stamps); an edit earns the item a new try.
template <typename Item, typename Row> struct ItemDiff {
    EmbeddingRetryBackoff& backoff;
    QDateTime stamp;
    std::function<bool(const Item&)> embeddable;
    std::function<std::shared_ptr<Row>(const Item&)> newRow;
    std::function<void(const Item&, const QDateTime&, const QDateTime&)> reflagging;

    // A new row for the item, flagged, inserted into `rows`.
    std::shared_ptr<Row> create(ModelContext& rows, const Item& item,
                                Differences& differences) const {
        auto row = newRow(item);
        row->setId(QUuid::createUuid());
        row->setOrgId(item.orgId());
        row->setModelIdentifier(QString());
        row->setModelVersion(0);
        row->setDimension(0);
        row->setNativeScriptCode(QString());
        row->setNeedsReindex(true);
        row->setUpdatedAt(stamp);
        rows.insert(row);
        ++differences.created;
        return row;
    }
    // Whether the item's row, stamped `rowStamp` and flagged or not, is to be flagged for an edit.
    bool edited(const Item& item, const QDateTime& rowStamp, bool rowFlagged) const {
        return editStamp(item) > rowStamp && !rowFlagged;
    }
    void reflag(const Item& item, Row& row, Differences& differences) const {
        reflagging(item, editStamp(item), row.updatedAt());
        flag(row, stamp);
        backoff.forget(item.stableId());
        ++differences.reflagged;
    }

    // Compares `item` with its row (null when it has none) and counts in `differences`; returns
    // the row it inserted into `rows`, if any.
    std::shared_ptr<Row> apply(ModelContext& rows, const Item& item, Row* existing,
                               Differences& differences) const {
        if (!embeddable(item)) {
            return nullptr;
        }
        if (!existing) {
            return create(rows, item, differences);
        }
        if (edited(item, existing->updatedAt(), existing->needsReindex())) {
            reflag(item, *existing, differences);
        }
        return nullptr;
    }
};

// Applies ItemDiff to each item of the workspace. Of two rows of one item the later wins. Items
// are read in `items`, rows in `rows`; saves `rows` when it changed any.
template <typename Item, typename Row>
Differences
diffItems(ModelContext& items, ModelContext& rows, const std::optional<QString>& orgId,
          EmbeddingRetryBackoff& backoff, const QDateTime& stamp,
          const std::function<QUuid(const Row&)>& itemId,
          const std::function<bool(const Item&)>& embeddable,
          const std::function<std::shared_ptr<Row>(const Item&)>& newRow,
          const std::function<void(const Item&, const QDateTime&, const QDateTime&)>& reflagging) {
    const ItemDiff<Item, Row> diff{backoff, stamp, embeddable, newRow, reflagging};
    const auto live = items.fetch<Item>(FetchDescriptor().where(embeddingWorkspaceScope(orgId)));
    QHash<QUuid, std::shared_ptr<Row>> byItem;
    for (const auto& row :
         rows.fetch<Row>(FetchDescriptor().where(embeddingWorkspaceScope(orgId)))) {
        byItem.insert(itemId(*row), row);
    }
    Differences differences;
    differences.items = qsizetype(live.size());
    for (const auto& item : live) {
        diff.apply(rows, *item, byItem.value(item->stableId()).get(), differences);
    }
    if (differences.reflagged + differences.created > 0) {
        rows.save();
    }
    return differences;
}

// Reads the records of type T that `selection` selects in store order, `pageSize` at a time
// (`fetchPage` reads one, in a context of the caller's choice), each page after a turn of the
// event loop (`nextTurn`: false when the sweep must end), and hands each to `visit` (false: stop).
// Each page begins after the last record of the one before, so a record deleted meanwhile moves no
// other one, and one stored meanwhile comes in a later page. True when every record was visited; a
// failure is logged as `failure`. The caller keeps the arguments until the read ends (named locals:
// g++ 12 destroys the temporaries of an awaited expression twice).
template <typename T>
Task<bool>
readPaged(const std::function<std::vector<std::shared_ptr<T>>(const FetchDescriptor&)>& fetchPage,
          const FetchDescriptor& selection, int pageSize, const QString& failure,
          const std::function<Task<bool>()>& nextTurn,
          const std::function<bool(const std::vector<std::shared_ptr<T>>&)>& visit) {
    FetchDescriptor descriptor = selection;
    descriptor.fetchLimit = pageSize;
    while (true) {
        if (!co_await nextTurn()) {
            co_return false;
        }
        std::vector<std::shared_ptr<T>> page;
        bool wanted = true;
        const bool read = runSteps(failure, [&] {
            page = fetchPage(descriptor);
            if (!page.empty()) {
                descriptor.afterRow = page.back()->persistentModelID().rowId;
                wanted = visit(page);
            }
        });
        if (!read || !wanted) {
            co_return false;
        }
        if (qint64(page.size()) < pageSize) {
            co_return true;
        }
    }
}

// The log lines of a drain that failed.
struct DrainFailures {
    QString pendingFetch;
    QString batchSave;
};

// Embeds the batches `nextBatch` hands out until it hands out none: all rows of a batch started
// before the first is awaited, then one save of the batch (`saveBatch`). Sets `processed` once a
// batch is saved. None when every batch was worked through; otherwise the drain ends with the
// value: false when the indexer went away, what was saved when a save failed, true when cancelled
// after a save. The caller keeps the arguments until the drain ends.
template <typename Row>
Task<std::optional<bool>>
drainBatches(CancellationToken token, const std::weak_ptr<bool>& alive,
             const QString& batchSaveFailure,
             const std::function<std::vector<std::shared_ptr<Row>>()>& nextBatch,
             const std::function<void()>& saveBatch,
             const std::function<Task<>(const std::shared_ptr<Row>&)>& embed, bool& processed) {
    while (true) {
        std::vector<Task<>> children;
        for (const auto& row : nextBatch()) {
            children.push_back(embed(row));
        }
        if (children.empty()) {
            co_return std::nullopt;
        }
        for (auto& child : children) {
            co_await child;
        }
        if (alive.expired()) {
            co_return false;
        }
        try {
            saveBatch();
        } catch (const std::exception& error) {
            Log::error(kAi, batchSaveFailure, LogError(error), errorMetadata(error));
            co_return processed;
        }
        if (token.isCancelled()) {
            co_return true;
        }
        processed = true;
    }
}

// Embeds every flagged row of the workspace, oldest first: read once (a read per batch would scan
// the workspace's rows once for every batch) and worked through `batchSize` at a time as
// drainBatches does, then read again until none is left. `pendingRead` is told of each read. True
// when it saved work.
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
        // A row handled meanwhile (embedded, deleted) is left out.
        auto next = pending.begin();
        const std::function<std::vector<std::shared_ptr<Row>>()> nextBatch = [&] {
            std::vector<std::shared_ptr<Row>> batch;
            for (; next != pending.end() && int(batch.size()) < batchSize; ++next) {
                if ((*next)->needsReindex() && !(*next)->isDeleted()) {
                    batch.push_back(*next);
                }
            }
            return batch;
        };
        const std::function<void()> save = [&context] { context.save(); };
        const std::optional<bool> ended = co_await drainBatches<Row>(
            token, alive, failures.batchSave, nextBatch, save, embed, processed);
        if (ended) {
            co_return *ended;
        }
    }
}

} // namespace penwick::EmbeddingSweep
