#pragma once

#include "accounts/FirestoreService.h"

#include <optional>

namespace penwick::test {

// The gateway with one planted failure: member reads throw the gateway's own error of a chosen
// kind, as a remote gateway does for a document it cannot decode. Everything else goes to the
// real gateway.
class FaultyFirestore final : public FirestoreServiceProtocol {
public:
    explicit FaultyFirestore(FirestoreServiceProtocol& inner) : m_inner(inner) {}

    std::optional<FirestoreError::Kind> memberReadFailure;

    Task<DocumentFields> getMember(QString orgId, QString uid) override {
        if (memberReadFailure) {
            throw FirestoreError(*memberReadFailure, QStringLiteral("member"));
        }
        return m_inner.getMember(orgId, uid);
    }

    Task<void> executeBatch(QList<FirestoreBatchOp> operations) override {
        return m_inner.executeBatch(std::move(operations));
    }
    Task<DocumentFields> getUser(QString uid) override { return m_inner.getUser(uid); }
    Task<void> syncUserMetadata(QString uid, QString email, QString displayName,
                                QString authProvider) override {
        return m_inner.syncUserMetadata(uid, email, displayName, authProvider);
    }
    Task<DocumentFields> getTenant(QString orgId) override { return m_inner.getTenant(orgId); }
    Task<QList<DocumentEntry>> getMembers(QString orgId) override {
        return m_inner.getMembers(orgId);
    }
    Task<DocumentFields> getInvitation(QString orgId, QString inviteId) override {
        return m_inner.getInvitation(orgId, inviteId);
    }
    Task<void> addAuditLogEntry(QString orgId, DocumentFields entry) override {
        return m_inner.addAuditLogEntry(orgId, std::move(entry));
    }
    Task<void> saveKeyBackup(QString userId, QString orgId, DocumentFields data) override {
        return m_inner.saveKeyBackup(userId, orgId, std::move(data));
    }
    Task<DocumentFields> loadKeyBackup(QString userId, QString orgId) override {
        return m_inner.loadKeyBackup(userId, orgId);
    }
    Task<void> createKeyRequest(QString orgId, QString userId, DocumentFields data) override {
        return m_inner.createKeyRequest(orgId, userId, std::move(data));
    }
    Task<DocumentFields> loadKeyRequest(QString orgId, QString userId) override {
        return m_inner.loadKeyRequest(orgId, userId);
    }
    Task<void> updateKeyRequest(QString orgId, QString userId, DocumentFields fields) override {
        return m_inner.updateKeyRequest(orgId, userId, std::move(fields));
    }
    std::shared_ptr<ListenerRemovable>
    listenToKeyRequests(QString orgId, std::function<void(const QList<DocumentEntry>&)> onChange,
                        ListenerErrorHandler onError = {}) override {
        return m_inner.listenToKeyRequests(orgId, std::move(onChange), std::move(onError));
    }
    std::shared_ptr<ListenerRemovable>
    listenToKeyRequest(QString orgId, QString userId,
                       std::function<void(const std::optional<DocumentFields>&)> onChange,
                       ListenerErrorHandler onError = {}) override {
        return m_inner.listenToKeyRequest(orgId, userId, std::move(onChange), std::move(onError));
    }

private:
    FirestoreServiceProtocol& m_inner;
};

} // namespace penwick::test
