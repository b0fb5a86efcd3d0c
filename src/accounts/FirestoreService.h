#pragma once

#include "foundation/Error.h"
#include "foundation/Task.h"
#include "model/WorkspaceDependencies.h"
#include "platform/cloud/DocumentDatabase.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

// The gateway's own error.
class FirestoreError : public Error {
public:
    enum Kind { documentNotFound = 1, encodingFailed, decodingFailed, operationFailed };
    FirestoreError(Kind kind, QString text);
    Kind kind() const { return static_cast<Kind>(code()); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// One write of a batch; `path` is a full document path.
struct FirestoreBatchOp {
    enum class Kind { set, update, remove, increment };
    Kind kind = Kind::set;
    QString path;
    DocumentFields data; // set: data; update: fields
    bool merge = false;
    QString field; // increment
    qint64 by = 0; // increment

    static FirestoreBatchOp set(QString path, DocumentFields data, bool merge);
    static FirestoreBatchOp update(QString path, DocumentFields fields);
    static FirestoreBatchOp remove(QString path);
    static FirestoreBatchOp increment(QString path, QString field, qint64 by);
};

class FirestoreListenerHandle final : public ListenerRemovable {
public:
    explicit FirestoreListenerHandle(std::shared_ptr<ListenerRegistration> registration);
    void remove() override;

private:
    std::shared_ptr<ListenerRegistration> m_registration;
};

using DocumentEntry = QPair<QString, DocumentFields>;
// Called when a listener fails; the listener then stops delivering.
using ListenerErrorHandler = std::function<void(const Error& error)>;

// The gateway to the document database, as its holders in other subsystems see it.
class FirestoreServiceProtocol {
public:
    virtual ~FirestoreServiceProtocol() = default;
    virtual Task<void> executeBatch(QList<FirestoreBatchOp> operations) = 0;
    virtual Task<DocumentFields> getUser(QString uid) = 0;
    virtual Task<void> syncUserMetadata(QString uid, QString email, QString displayName,
                                        QString authProvider) = 0;
    virtual Task<DocumentFields> getTenant(QString orgId) = 0;
    virtual Task<DocumentFields> getMember(QString orgId, QString uid) = 0;
    virtual Task<QList<DocumentEntry>> getMembers(QString orgId) = 0;
    virtual Task<DocumentFields> getInvitation(QString orgId, QString inviteId) = 0;
    virtual Task<void> addAuditLogEntry(QString orgId, DocumentFields entry) = 0;
    virtual Task<void> saveKeyBackup(QString userId, QString orgId, DocumentFields data) = 0;
    virtual Task<DocumentFields> loadKeyBackup(QString userId, QString orgId) = 0;
    virtual Task<void> createKeyRequest(QString orgId, QString requestingUserId,
                                        DocumentFields data) = 0;
    virtual Task<DocumentFields> loadKeyRequest(QString orgId, QString requestingUserId) = 0;
    virtual Task<void> updateKeyRequest(QString orgId, QString requestingUserId,
                                        DocumentFields fields) = 0;
    virtual std::shared_ptr<ListenerRemovable>
    listenToKeyRequests(QString orgId, std::function<void(const QList<DocumentEntry>&)> onChange,
                        ListenerErrorHandler onError = {}) = 0;
    virtual std::shared_ptr<ListenerRemovable>
    listenToKeyRequest(QString orgId, QString requestingUserId,
                       std::function<void(const std::optional<DocumentFields>&)> onChange,
                       ListenerErrorHandler onError = {}) = 0;
    // The claim of an organization slug ("slugs/{slug}"), or nothing when the slug is free. A
    // gateway that cannot read claims answers nothing.
    virtual Task<std::optional<DocumentFields>> getSlugClaim(QString slug);
};

// The single gateway between the app and the document database: it knows every path, adds the
// server-side transforms and passes documents as plain field maps. Ids that come from outside
// (links, other users) are checked before they become path segments.
class FirestoreService final : public FirestoreServiceProtocol {
public:
    explicit FirestoreService(DocumentDatabase& database);

    Task<void> executeBatch(QList<FirestoreBatchOp> operations) override;
    Task<DocumentFields> getUser(QString uid) override;
    Task<void> syncUserMetadata(QString uid, QString email, QString displayName,
                                QString authProvider) override;
    Task<DocumentFields> getTenant(QString orgId) override;
    Task<DocumentFields> getMember(QString orgId, QString uid) override;
    Task<QList<DocumentEntry>> getMembers(QString orgId) override;
    Task<DocumentFields> getInvitation(QString orgId, QString inviteId) override;
    Task<void> addAuditLogEntry(QString orgId, DocumentFields entry) override;
    Task<void> saveKeyBackup(QString userId, QString orgId, DocumentFields data) override;
    Task<DocumentFields> loadKeyBackup(QString userId, QString orgId) override;
    Task<void> createKeyRequest(QString orgId, QString requestingUserId,
                                DocumentFields data) override;
    Task<DocumentFields> loadKeyRequest(QString orgId, QString requestingUserId) override;
    Task<void> updateKeyRequest(QString orgId, QString requestingUserId,
                                DocumentFields fields) override;
    std::shared_ptr<ListenerRemovable>
    listenToKeyRequests(QString orgId, std::function<void(const QList<DocumentEntry>&)> onChange,
                        ListenerErrorHandler onError = {}) override;
    std::shared_ptr<ListenerRemovable>
    listenToKeyRequest(QString orgId, QString requestingUserId,
                       std::function<void(const std::optional<DocumentFields>&)> onChange,
                       ListenerErrorHandler onError = {}) override;
    Task<std::optional<DocumentFields>> getSlugClaim(QString slug) override;

    // Throws FirestoreError(operationFailed) unless `id` can stand as one path segment: not
    // empty, not "." or "..", no "/".
    static void checkId(const QString& id, const QString& name);
    static void checkPath(const QString& path);

private:
    Task<DocumentFields> readExisting(QString path, QString notFoundText);
    Task<void> writeKeyRequest(QString orgId, QString requestingUserId, DocumentFields data,
                               bool create);

    DocumentDatabase& m_db;
};

} // namespace penwick
