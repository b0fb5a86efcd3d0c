#pragma once

#include "foundation/CancellationToken.h"
#include "foundation/Task.h"
#include "model/WorkspaceDependencies.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class FirestoreServiceProtocol;
class ModelContext;
class NetworkMonitor;

// The sync status of the signed-in user's records. It moves no data: it keeps the status and
// counters, stops its work and listeners at sign-out, marks templates whose decryption failed
// for a new download, and carries the key-rotation hook. Main thread only.
class SyncService : public QObject, public SyncServiceProtocol {
    Q_OBJECT
public:
    struct SyncStatus {
        enum class Kind { idle, syncing, offline, error };
        Kind kind = Kind::idle;
        QString message; // error only
        bool operator==(const SyncStatus&) const = default;
    };
    using KeyRotationHook = std::function<Task<void>(QString orgId, qint64 keyVersion)>;

    SyncService(FirestoreServiceProtocol& firestore, NetworkMonitor& networkMonitor,
                QObject* parent = nullptr);

    const SyncStatus& syncState() const { return m_syncState; }
    qint64 pendingCount() const { return m_pendingCount; }
    qint64 uploadFailureCount() const { return m_uploadFailureCount; }
    const QSet<QString>& failedDecryptionIds() const { return m_failedDecryptionIds; }
    const std::optional<QString>& decryptionErrorMessage() const {
        return m_decryptionErrorMessage;
    }
    ModelContext* modelContext() const { return m_modelContext; }
    const std::optional<QString>& currentUserId() const { return m_currentUserId; }
    const std::optional<QString>& currentOrgId() const { return m_currentOrgId; }
    const std::vector<std::shared_ptr<ListenerRemovable>>& activeListeners() const {
        return m_activeListeners;
    }
    const KeyRotationHook& onKeyRotationApplied() const { return m_onKeyRotationApplied; }

    void setModelContext(ModelContext* context);
    void setCurrentUserId(const std::optional<QString>& userId);
    void setOnKeyRotationApplied(KeyRotationHook hook);
    // What fills the failed set and the listener list; nothing in the app calls them yet.
    void addFailedDecryption(const QString& templateId, const QString& message);
    void addListener(std::shared_ptr<ListenerRemovable> listener);
    void setSyncTask(std::shared_ptr<CancellationSource> task);
    void setDebounceTask(std::shared_ptr<CancellationSource> task);

    void cancelTasks() override;
    Task<void> retryFailedDecryptions();

Q_SIGNALS:
    void changed(const QString& property);

private:
    FirestoreServiceProtocol& m_firestore;
    NetworkMonitor& m_networkMonitor;
    SyncStatus m_syncState;
    qint64 m_pendingCount = 0;
    qint64 m_uploadFailureCount = 0;
    QSet<QString> m_failedDecryptionIds;
    std::optional<QString> m_decryptionErrorMessage;
    KeyRotationHook m_onKeyRotationApplied;
    std::vector<std::shared_ptr<ListenerRemovable>> m_activeListeners;
    std::shared_ptr<CancellationSource> m_syncTask;
    std::shared_ptr<CancellationSource> m_debounceTask;
    ModelContext* m_modelContext = nullptr;
    std::optional<QString> m_currentOrgId;
    std::optional<QString> m_currentUserId;
};

} // namespace penwick
