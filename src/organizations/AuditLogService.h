#pragma once

#include "accounts/TurnQueue.h"
#include "foundation/SerialWorker.h"
#include "foundation/Task.h"
#include "organizations/PendingAuditEntry.h"

#include <QList>
#include <QMap>
#include <QString>

namespace penwick {

class Clock;
class FirestoreServiceProtocol;
class Scheduler;

// The audit log as the services that record actions hold it.
class AuditLogServiceProtocol {
public:
    virtual ~AuditLogServiceProtocol() = default;
    // Records one action in the organization's log. Never throws: an audit failure never fails
    // the operation it records.
    virtual Task<void> writeEntry(QString orgId, QString action, QString actorId,
                                  QMap<QString, QString> metadata) = 0;
    virtual Task<void> loadPendingEntries() = 0;
    virtual Task<void> flushPending() = 0;
};

// The only writer of the organizations' audit logs. A write the database refuses is not lost: it
// joins a retry queue that is mirrored to a JSON file after every change, and the queue is
// retried after the next write that succeeds. An entry is sent at most six times (once when
// written, then once per flush) and dropped after that.
//
// Main thread. The file is written on a worker of its own, whole and atomically (a temporary file
// renamed over the old one), in the order the changes were made, so a crash at any moment leaves
// the last complete queue. An entry stays in the queue, and in the file, until a flush has sent
// it, so a process killed in the middle of a flush loses none (it may send one twice).
// Flushes run one at a time; entries queued while a flush waits on the database stay queued
// behind those it keeps. The owner keeps the service until its operations have ended.
class AuditLogService final : public AuditLogServiceProtocol {
public:
    static constexpr int kMaxRetries = 5;

    // `queueFilePath` empty: defaultQueueFilePath(). Creating the service does not touch the
    // file.
    AuditLogService(FirestoreServiceProtocol& firestore, Scheduler& mainThread, const Clock& clock,
                    QString queueFilePath = {});
    ~AuditLogService() override;
    AuditLogService(const AuditLogService&) = delete;
    AuditLogService& operator=(const AuditLogService&) = delete;

    // $XDG_DATA_HOME/Penwick/pendingAuditEntries.json, or the same under the temporary folder
    // when there is no data folder.
    static QString defaultQueueFilePath();

    Task<void> writeEntry(QString orgId, QString action, QString actorId,
                          QMap<QString, QString> metadata) override;
    // Reads the queue file into the queue (the app does it once, when its window first shows).
    // Entries already queued by then stay, after those read. A missing file is an empty queue;
    // an unreadable one is logged and leaves the queue as it was.
    Task<void> loadPendingEntries() override;
    Task<void> flushPending() override;

    // Sends one entry; on failure queues it. True when the database took it.
    Task<bool> sendEntry(PendingAuditEntry entry);
    // Appends `entry` unless an entry with its id is queued already, and persists the queue.
    Task<void> enqueueFailedEntry(PendingAuditEntry entry);
    // Writes the whole queue to the file. Failures are logged, never thrown.
    Task<void> persistQueue();

    const QList<PendingAuditEntry>& pendingEntries() const { return m_pendingEntries; }
    const QString& queueFilePath() const { return m_queueFilePath; }

private:
    FirestoreServiceProtocol& m_firestore;
    const Clock& m_clock;
    QList<PendingAuditEntry> m_pendingEntries;
    const QString m_queueFilePath;
    // Flushes and the load take turns, so no two of them work on the queue at once.
    TurnQueue m_queueTurns;
    SerialWorker m_fileWorker;
};

} // namespace penwick
