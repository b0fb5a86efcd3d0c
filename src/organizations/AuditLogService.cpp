#include "organizations/AuditLogService.h"

#include "accounts/FirestoreService.h"
#include "foundation/Clock.h"
#include "foundation/RandomUuid.h"
#include "logging/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <optional>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::audit;

struct FileRead {
    bool exists = false;
    std::optional<QByteArray> bytes;
    QString error;
};

// Worker side: the file operations, which report instead of throwing.
QString writeQueueFile(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("Could not create the folder %1").arg(folder);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return file.errorString();
    }
    return {};
}

FileRead readQueueFile(const QString& path) {
    FileRead read;
    QFile file(path);
    if (!file.exists()) {
        return read;
    }
    read.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    read.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        read.bytes.reset();
        read.error = file.errorString();
    }
    return read;
}

Log::Metadata describe(const PendingAuditEntry& entry) {
    return {{QStringLiteral("orgId"), entry.orgId},
            {QStringLiteral("action"), entry.action},
            {QStringLiteral("actorId"), entry.actorId}};
}

} // namespace

AuditLogService::AuditLogService(FirestoreServiceProtocol& firestore, Scheduler& mainThread,
                                 const Clock& clock, QString queueFilePath)
    : m_firestore(firestore), m_clock(clock),
      m_queueFilePath(queueFilePath.isEmpty() ? defaultQueueFilePath() : std::move(queueFilePath)),
      m_fileWorker(QStringLiteral("com.vantu.penwick.audit"), mainThread) {}

AuditLogService::~AuditLogService() = default;

QString AuditLogService::defaultQueueFilePath() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        base = QDir::tempPath();
    }
    return QDir(base).filePath(QStringLiteral("Penwick/pendingAuditEntries.json"));
}

Task<void> AuditLogService::writeEntry(QString orgId, QString action, QString actorId,
                                       QMap<QString, QString> metadata) {
    const Log::Metadata ids{{QStringLiteral("orgId"), orgId},
                            {QStringLiteral("action"), action},
                            {QStringLiteral("actorId"), actorId}};
    if (orgId.isEmpty() || action.isEmpty() || actorId.isEmpty()) {
        Log::fault(kCategory,
                   QStringLiteral("Skipping audit entry with empty required fields — caller bug"),
                   ids);
        co_return;
    }
    Log::debug(kCategory, QStringLiteral("Writing audit entry"), ids);
    PendingAuditEntry entry;
    entry.id = randomUuid();
    entry.orgId = std::move(orgId);
    entry.action = std::move(action);
    entry.actorId = std::move(actorId);
    entry.metadata = std::move(metadata);
    entry.clientTimestamp = m_clock.currentDateTime();
    if (co_await sendEntry(std::move(entry))) {
        co_await flushPending();
    }
}

Task<bool> AuditLogService::sendEntry(PendingAuditEntry entry) {
    try {
        co_await m_firestore.addAuditLogEntry(entry.orgId, entry.firestoreData());
        co_return true;
    } catch (const std::exception&) {
        // The error is not attached: the entry is kept and the line says so.
    }
    Log::warning(kCategory, QStringLiteral("Audit write failed — queuing for retry"),
                 {{QStringLiteral("orgId"), entry.orgId},
                  {QStringLiteral("action"), entry.action},
                  {QStringLiteral("retryCount"), QString::number(entry.retryCount)}});
    co_await enqueueFailedEntry(std::move(entry));
    co_return false;
}

Task<void> AuditLogService::enqueueFailedEntry(PendingAuditEntry entry) {
    for (const PendingAuditEntry& queued : m_pendingEntries) {
        if (queued.id == entry.id) {
            co_return;
        }
    }
    m_pendingEntries.append(std::move(entry));
    co_await persistQueue();
}

Task<void> AuditLogService::persistQueue() {
    // The snapshot is taken now, on this thread; the worker writes snapshots in the order they
    // were taken, so the file ends with the latest.
    auto write = [path = m_queueFilePath,
                  bytes = PendingAuditEntry::encodeQueue(m_pendingEntries)] {
        return writeQueueFile(path, bytes);
    };
    QString error;
    try {
        error = co_await m_fileWorker.run(std::move(write));
    } catch (const std::exception& refused) {
        error = LogError(refused).description();
    }
    if (!error.isEmpty()) {
        Log::warning(kCategory, QStringLiteral("Failed to persist audit queue"),
                     {{QStringLiteral("error"), error}});
    }
}

Task<void> AuditLogService::loadPendingEntries() {
    TurnQueue::Ticket ticket(m_queueTurns);
    co_await ticket.turn();
    auto read = [path = m_queueFilePath] { return readQueueFile(path); };
    FileRead file;
    try {
        file = co_await m_fileWorker.run(std::move(read));
    } catch (const std::exception& refused) {
        file.exists = true;
        file.error = LogError(refused).description();
    }
    if (!file.exists) {
        co_return;
    }
    std::optional<QList<PendingAuditEntry>> loaded;
    if (file.bytes) {
        loaded = PendingAuditEntry::decodeQueue(*file.bytes);
        if (!loaded) {
            file.error = QStringLiteral("The queue file is not a list of audit entries");
        }
    }
    if (!loaded) {
        Log::warning(kCategory, QStringLiteral("Failed to load pending audit queue"),
                     {{QStringLiteral("error"), file.error}});
        co_return;
    }
    QSet<QUuid> ids;
    for (const PendingAuditEntry& entry : *loaded) {
        ids.insert(entry.id);
    }
    // Entries queued before the load (a write that failed early) are kept behind those read.
    for (const PendingAuditEntry& entry : std::as_const(m_pendingEntries)) {
        if (!ids.contains(entry.id)) {
            loaded->append(entry);
        }
    }
    m_pendingEntries = std::move(*loaded);
    if (!m_pendingEntries.isEmpty()) {
        Log::info(kCategory, QStringLiteral("Loaded %1 pending audit entries from disk")
                                 .arg(m_pendingEntries.size()));
    }
}

Task<void> AuditLogService::flushPending() {
    TurnQueue::Ticket ticket(m_queueTurns);
    co_await ticket.turn();
    if (m_pendingEntries.isEmpty()) {
        co_return;
    }
    Log::info(kCategory,
              QStringLiteral("Flushing %1 pending audit entries").arg(m_pendingEntries.size()));
    // The queue keeps every entry until the flush ends, so the file always holds what has not
    // been confirmed sent.
    const QList<PendingAuditEntry> batch = m_pendingEntries;
    QSet<QUuid> worked;
    QList<PendingAuditEntry> stay;
    for (PendingAuditEntry entry : batch) {
        worked.insert(entry.id);
        entry.retryCount += 1;
        if (entry.retryCount > kMaxRetries) {
            Log::error(kCategory,
                       QStringLiteral("Dropping audit entry after %1 retries").arg(kMaxRetries),
                       describe(entry));
            continue;
        }
        try {
            co_await m_firestore.addAuditLogEntry(entry.orgId, entry.firestoreData());
        } catch (const std::exception&) {
            stay.append(std::move(entry));
        }
    }
    // Entries queued while this flush waited on the database go behind those that stay.
    for (const PendingAuditEntry& entry : std::as_const(m_pendingEntries)) {
        if (!worked.contains(entry.id)) {
            stay.append(entry);
        }
    }
    m_pendingEntries = std::move(stay);
    co_await persistQueue();
    if (!m_pendingEntries.isEmpty()) {
        Log::warning(kCategory, QStringLiteral("%1 audit entries still pending after flush")
                                    .arg(m_pendingEntries.size()));
    } else {
        Log::info(kCategory, QStringLiteral("All pending audit entries flushed successfully"));
    }
}

} // namespace penwick
