#include "accounts/SyncService.h"

#include "accounts/FirestoreService.h"
#include "logging/Log.h"
#include "model/Template.h"
#include "platform/store/FetchDescriptor.h"
#include "platform/store/ModelContext.h"

#include <QPointer>

namespace penwick {

using Cat = Log::Category;

SyncService::SyncService(FirestoreServiceProtocol& firestore, NetworkMonitor& networkMonitor,
                         QObject* parent)
    : QObject(parent), m_firestore(firestore), m_networkMonitor(networkMonitor) {}

void SyncService::setModelContext(ModelContext* context) {
    if (m_modelContext == context) {
        return;
    }
    m_modelContext = context;
    Q_EMIT changed(QStringLiteral("modelContext"));
}

void SyncService::setCurrentUserId(const std::optional<QString>& userId) {
    if (m_currentUserId == userId) {
        return;
    }
    m_currentUserId = userId;
    Q_EMIT changed(QStringLiteral("currentUserId"));
}

void SyncService::setOnKeyRotationApplied(KeyRotationHook hook) {
    m_onKeyRotationApplied = std::move(hook);
    Q_EMIT changed(QStringLiteral("onKeyRotationApplied"));
}

void SyncService::addFailedDecryption(const QString& templateId, const QString& message) {
    m_failedDecryptionIds.insert(templateId);
    m_decryptionErrorMessage = message;
    Q_EMIT changed(QStringLiteral("failedDecryptionIds"));
}

void SyncService::addListener(std::shared_ptr<ListenerRemovable> listener) {
    m_activeListeners.push_back(std::move(listener));
    Q_EMIT changed(QStringLiteral("activeListeners"));
}

void SyncService::setSyncTask(std::shared_ptr<CancellationSource> task) {
    if (m_syncTask != task) {
        m_syncTask = std::move(task);
        Q_EMIT changed(QStringLiteral("syncTask"));
    }
}

void SyncService::setDebounceTask(std::shared_ptr<CancellationSource> task) {
    if (m_debounceTask != task) {
        m_debounceTask = std::move(task);
        Q_EMIT changed(QStringLiteral("debounceTask"));
    }
}

void SyncService::cancelTasks() {
    if (m_syncTask) {
        m_syncTask->cancel();
        setSyncTask(nullptr);
    }
    if (m_debounceTask) {
        m_debounceTask->cancel();
        setDebounceTask(nullptr);
    }
    const auto listeners = std::exchange(m_activeListeners, {});
    for (const auto& listener : listeners) {
        listener->remove();
    }
    Q_EMIT changed(QStringLiteral("activeListeners"));
}

Task<void> SyncService::retryFailedDecryptions() {
    if (!m_modelContext || m_failedDecryptionIds.isEmpty()) {
        co_return;
    }
    Log::info(Cat::sync, QStringLiteral("Retrying decryption for failed templates"),
              {{QStringLiteral("count"), QString::number(m_failedDecryptionIds.size())}});
    const QList<QString> ids = m_failedDecryptionIds.values();
    m_failedDecryptionIds.clear();
    Q_EMIT changed(QStringLiteral("failedDecryptionIds"));
    if (m_decryptionErrorMessage) {
        m_decryptionErrorMessage.reset();
        Q_EMIT changed(QStringLiteral("decryptionErrorMessage"));
    }
    for (const QString& id : ids) {
        try {
            const auto found = m_modelContext->fetch<Template>(
                FetchDescriptor().where(Predicate::equal(QStringLiteral("firestoreId"), id)));
            if (!found.empty()) {
                found.front()->setSyncState(SyncState::pendingDownload);
            }
        } catch (const std::exception& error) {
            Log::error(Cat::sync, QStringLiteral("Fetch failed in retryFailedDecryptions"),
                       LogError(error),
                       {{QStringLiteral("templateId"), id},
                        {QStringLiteral("error"), QString::fromUtf8(error.what())}});
        }
    }
    try {
        m_modelContext->save();
    } catch (const std::exception& error) {
        Log::error(Cat::sync, QStringLiteral("Failed to save the local store"), LogError(error),
                   {{QStringLiteral("op"), QStringLiteral("retryFailedDecryptions")},
                    {QStringLiteral("error"), QString::fromUtf8(error.what())}});
    }
    Log::info(Cat::sync, QStringLiteral("Marked %1 template(s) for re-download").arg(ids.size()));
}

} // namespace penwick
