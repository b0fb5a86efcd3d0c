#include "accounts/FirestoreService.h"

#include "logging/Log.h"

namespace penwick {

namespace {

const QString kUsers = QStringLiteral("users");
const QString kTenants = QStringLiteral("tenants");

QString join(std::initializer_list<QString> segments) {
    QString out;
    for (const QString& segment : segments) {
        if (!out.isEmpty()) {
            out += QLatin1Char('/');
        }
        out += segment;
    }
    return out;
}

using Cat = Log::Category;

QString keyRequestPath(const QString& orgId, const QString& requestingUserId) {
    return join({kTenants, orgId, QStringLiteral("keyRequests"), requestingUserId});
}

} // namespace

FirestoreError::FirestoreError(Kind kind, QString text)
    : Error(QStringLiteral("penwick.firestore"), kind,
            [&] {
                switch (kind) {
                case documentNotFound:
                    return QStringLiteral("Document not found: ") + text;
                case encodingFailed:
                    return QStringLiteral("Encoding failed: ") + text;
                case decodingFailed:
                    return QStringLiteral("Decoding failed: ") + text;
                case operationFailed:
                    break;
                }
                return QStringLiteral("Firestore operation failed: ") + text;
            }()),
      m_text(std::move(text)) {}

FirestoreBatchOp FirestoreBatchOp::set(QString path, DocumentFields data, bool merge) {
    FirestoreBatchOp op;
    op.kind = Kind::set;
    op.path = std::move(path);
    op.data = std::move(data);
    op.merge = merge;
    return op;
}

FirestoreBatchOp FirestoreBatchOp::update(QString path, DocumentFields fields) {
    FirestoreBatchOp op;
    op.kind = Kind::update;
    op.path = std::move(path);
    op.data = std::move(fields);
    return op;
}

FirestoreBatchOp FirestoreBatchOp::remove(QString path) {
    FirestoreBatchOp op;
    op.kind = Kind::remove;
    op.path = std::move(path);
    return op;
}

FirestoreBatchOp FirestoreBatchOp::increment(QString path, QString field, qint64 by) {
    FirestoreBatchOp op;
    op.kind = Kind::increment;
    op.path = std::move(path);
    op.field = std::move(field);
    op.by = by;
    return op;
}

FirestoreListenerHandle::FirestoreListenerHandle(std::shared_ptr<ListenerRegistration> registration)
    : m_registration(std::move(registration)) {}

void FirestoreListenerHandle::remove() {
    if (m_registration) {
        m_registration->remove();
    }
}

FirestoreService::FirestoreService(DocumentDatabase& database) : m_db(database) {}

void FirestoreService::checkId(const QString& id, const QString& name) {
    if (!documentpath::isValidSegment(id)) {
        throw FirestoreError(FirestoreError::operationFailed,
                             id.isEmpty() ? QStringLiteral("empty ") + name
                                          : QStringLiteral("invalid ") + name);
    }
}

void FirestoreService::checkPath(const QString& path) {
    try {
        documentpath::documentSegments(path);
    } catch (const DocumentDatabaseError&) {
        throw FirestoreError(FirestoreError::operationFailed,
                             QStringLiteral("invalid document path"));
    }
}

Task<DocumentFields> FirestoreService::readExisting(QString path, QString notFoundText) {
    const DocumentSnapshot snapshot = co_await m_db.getDocument(path);
    if (!snapshot.exists) {
        throw FirestoreError(FirestoreError::documentNotFound, notFoundText);
    }
    co_return snapshot.data;
}

Task<void> FirestoreService::executeBatch(QList<FirestoreBatchOp> operations) {
    if (operations.isEmpty()) {
        co_return;
    }
    // Refused here, before anything is sent, whatever the backend would make of the path.
    for (const FirestoreBatchOp& op : operations) {
        checkPath(op.path);
    }
    const Log::Metadata meta{{QStringLiteral("opCount"), QString::number(operations.size())}};
    Log::debug(Cat::firestore, QStringLiteral("Executing batched write"), meta);
    QList<DocumentWrite> writes;
    writes.reserve(operations.size());
    for (const FirestoreBatchOp& op : operations) {
        switch (op.kind) {
        case FirestoreBatchOp::Kind::set:
            writes.append(DocumentWrite::set(op.path, op.data, op.merge));
            break;
        case FirestoreBatchOp::Kind::update:
            writes.append(DocumentWrite::update(op.path, op.data));
            break;
        case FirestoreBatchOp::Kind::remove:
            writes.append(DocumentWrite::remove(op.path));
            break;
        case FirestoreBatchOp::Kind::increment:
            writes.append(DocumentWrite::update(op.path, {{op.field, fields::increment(op.by)}}));
            break;
        }
    }
    co_await m_db.commit(writes);
    Log::debug(Cat::firestore, QStringLiteral("Batched write committed"), meta);
}

Task<DocumentFields> FirestoreService::getUser(QString uid) {
    checkId(uid, QStringLiteral("uid"));
    const QString path = join({kUsers, uid});
    const QString missing = QStringLiteral("users/") + uid;
    co_return co_await readExisting(path, missing);
}

Task<void> FirestoreService::syncUserMetadata(QString uid, QString email, QString displayName,
                                              QString authProvider) {
    checkId(uid, QStringLiteral("uid"));
    const QString path = join({kUsers, uid});
    DocumentFields data{{QStringLiteral("email"), email},
                        {QStringLiteral("displayName"), displayName},
                        {QStringLiteral("authProvider"), authProvider},
                        {QStringLiteral("lastSignInAt"), fields::serverTimestamp()}};
    // Only a read that confirms the document is absent may add "createdAt": after a failed read
    // the document may well exist, and its creation date must survive.
    bool confirmedAbsent = false;
    try {
        const DocumentSnapshot snapshot = co_await m_db.getDocument(path);
        confirmedAbsent = !snapshot.exists;
    } catch (const std::exception& error) {
        Log::warning(Cat::firestore,
                     QStringLiteral("User document read failed — keeping its creation date"),
                     {{QStringLiteral("userId"), uid},
                      {QStringLiteral("error"), QString::fromUtf8(error.what())}});
    }
    if (confirmedAbsent) {
        data.insert(QStringLiteral("createdAt"), fields::serverTimestamp());
    }
    const QList<DocumentWrite> writes{DocumentWrite::set(path, data, true)};
    co_await m_db.commit(writes);
    Log::debug(Cat::auth, QStringLiteral("User metadata synced to Firestore"),
               {{QStringLiteral("userId"), uid}, {QStringLiteral("authProvider"), authProvider}});
}

Task<std::optional<DocumentFields>> FirestoreServiceProtocol::getSlugClaim(QString) {
    co_return std::nullopt;
}

Task<std::optional<DocumentFields>> FirestoreService::getSlugClaim(QString slug) {
    checkId(slug, QStringLiteral("slug"));
    const DocumentSnapshot snapshot = co_await m_db.getDocument(QStringLiteral("slugs/") + slug);
    if (!snapshot.exists) {
        co_return std::nullopt;
    }
    co_return snapshot.data;
}

Task<DocumentFields> FirestoreService::getTenant(QString orgId) {
    checkId(orgId, QStringLiteral("orgId"));
    const QString path = join({kTenants, orgId});
    const QString missing = QStringLiteral("tenants/") + orgId;
    co_return co_await readExisting(path, missing);
}

Task<DocumentFields> FirestoreService::getMember(QString orgId, QString uid) {
    checkId(orgId, QStringLiteral("orgId"));
    checkId(uid, QStringLiteral("uid"));
    const QString path = join({kTenants, orgId, QStringLiteral("members"), uid});
    const QString missing = QStringLiteral("tenants/") + orgId + QStringLiteral("/members/") + uid;
    co_return co_await readExisting(path, missing);
}

Task<QList<DocumentEntry>> FirestoreService::getMembers(QString orgId) {
    checkId(orgId, QStringLiteral("orgId"));
    const QString path = join({kTenants, orgId, QStringLiteral("members")});
    const auto docs = co_await m_db.getCollection(path);
    QList<DocumentEntry> out;
    for (const DocumentSnapshot& doc : docs) {
        out.append({doc.id, doc.data});
    }
    co_return out;
}

Task<DocumentFields> FirestoreService::getInvitation(QString orgId, QString inviteId) {
    checkId(orgId, QStringLiteral("orgId"));
    checkId(inviteId, QStringLiteral("inviteId"));
    const QString path = join({kTenants, orgId, QStringLiteral("invitations"), inviteId});
    const QString missing =
        QStringLiteral("tenants/") + orgId + QStringLiteral("/invitations/") + inviteId;
    co_return co_await readExisting(path, missing);
}

Task<void> FirestoreService::addAuditLogEntry(QString orgId, DocumentFields entry) {
    checkId(orgId, QStringLiteral("orgId"));
    entry.insert(QStringLiteral("timestamp"), fields::serverTimestamp());
    const QString path = join({kTenants, orgId, QStringLiteral("auditLog")});
    co_await m_db.addDocument(path, entry);
}

Task<void> FirestoreService::saveKeyBackup(QString userId, QString orgId, DocumentFields data) {
    checkId(userId, QStringLiteral("userId"));
    checkId(orgId, QStringLiteral("orgId"));
    Log::info(Cat::encryption, QStringLiteral("Saving key backup"),
              {{QStringLiteral("userId"), userId}, {QStringLiteral("orgId"), orgId}});
    const QList<DocumentWrite> writes{DocumentWrite::set(
        join({kUsers, userId, QStringLiteral("keyBackups"), orgId}), data, true)};
    co_await m_db.commit(writes);
    Log::debug(Cat::encryption, QStringLiteral("Key backup saved"),
               {{QStringLiteral("orgId"), orgId}});
}

Task<DocumentFields> FirestoreService::loadKeyBackup(QString userId, QString orgId) {
    if (userId.isEmpty()) {
        throw FirestoreError(FirestoreError::documentNotFound, QStringLiteral("empty userId"));
    }
    if (orgId.isEmpty()) {
        throw FirestoreError(FirestoreError::documentNotFound, QStringLiteral("empty orgId"));
    }
    checkId(userId, QStringLiteral("userId"));
    checkId(orgId, QStringLiteral("orgId"));
    Log::debug(Cat::encryption, QStringLiteral("Loading key backup"),
               {{QStringLiteral("orgId"), orgId}});
    const QString path = join({kUsers, userId, QStringLiteral("keyBackups"), orgId});
    const DocumentSnapshot snapshot = co_await m_db.getDocument(path);
    if (!snapshot.exists) {
        Log::warning(Cat::encryption, QStringLiteral("Key backup not found"),
                     {{QStringLiteral("userId"), userId}, {QStringLiteral("orgId"), orgId}});
        throw FirestoreError(FirestoreError::documentNotFound,
                             QStringLiteral("keyBackups/") + orgId);
    }
    co_return snapshot.data;
}

Task<void> FirestoreService::createKeyRequest(QString orgId, QString requestingUserId,
                                              DocumentFields data) {
    co_await writeKeyRequest(orgId, requestingUserId, data, true);
}

Task<void> FirestoreService::writeKeyRequest(QString orgId, QString requestingUserId,
                                             DocumentFields data, bool create) {
    checkId(orgId, QStringLiteral("orgId"));
    checkId(requestingUserId, QStringLiteral("requestingUserId"));
    Log::info(
        Cat::encryption,
        create ? QStringLiteral("Creating key request") : QStringLiteral("Updating key request"),
        {{QStringLiteral("orgId"), orgId}, {QStringLiteral("requestingUserId"), requestingUserId}});
    // Creation replaces an earlier request whole; an update needs the request to exist.
    const QString path = keyRequestPath(orgId, requestingUserId);
    const QList<DocumentWrite> writes{create ? DocumentWrite::set(path, data, false)
                                             : DocumentWrite::update(path, data)};
    co_await m_db.commit(writes);
    Log::debug(Cat::encryption,
               create ? QStringLiteral("Key request created")
                      : QStringLiteral("Key request updated"),
               {{QStringLiteral("orgId"), orgId}});
}

Task<DocumentFields> FirestoreService::loadKeyRequest(QString orgId, QString requestingUserId) {
    if (orgId.isEmpty()) {
        throw FirestoreError(FirestoreError::documentNotFound, QStringLiteral("empty orgId"));
    }
    if (requestingUserId.isEmpty()) {
        throw FirestoreError(FirestoreError::documentNotFound,
                             QStringLiteral("empty requestingUserId"));
    }
    checkId(orgId, QStringLiteral("orgId"));
    checkId(requestingUserId, QStringLiteral("requestingUserId"));
    const Log::Metadata meta{{QStringLiteral("orgId"), orgId},
                             {QStringLiteral("requestingUserId"), requestingUserId}};
    Log::debug(Cat::encryption, QStringLiteral("Loading key request"), meta);
    const QString path = keyRequestPath(orgId, requestingUserId);
    const DocumentSnapshot snapshot = co_await m_db.getDocument(path);
    if (!snapshot.exists) {
        Log::warning(Cat::encryption, QStringLiteral("Key request not found"), meta);
        throw FirestoreError(FirestoreError::documentNotFound,
                             QStringLiteral("keyRequests/") + requestingUserId);
    }
    co_return snapshot.data;
}

Task<void> FirestoreService::updateKeyRequest(QString orgId, QString requestingUserId,
                                              DocumentFields fields) {
    co_await writeKeyRequest(orgId, requestingUserId, fields, false);
}

namespace {
void reportListenerError(const Error& error, const QString& orgId,
                         const ListenerErrorHandler& onError) {
    Log::error(Cat::firestore, QStringLiteral("Snapshot listener failed"), LogError(error),
               {{QStringLiteral("orgId"), orgId}, {QStringLiteral("error"), error.userMessage()}});
    if (onError) {
        onError(error);
    }
}
} // namespace

std::shared_ptr<ListenerRemovable>
FirestoreService::listenToKeyRequests(QString orgId,
                                      std::function<void(const QList<DocumentEntry>&)> onChange,
                                      ListenerErrorHandler onError) {
    checkId(orgId, QStringLiteral("orgId"));
    auto registration = m_db.listenToCollection(
        join({kTenants, orgId, QStringLiteral("keyRequests")}),
        [orgId, onChange = std::move(onChange),
         onError = std::move(onError)](const QList<DocumentSnapshot>& docs, const Error* error) {
            if (error) {
                reportListenerError(*error, orgId, onError);
                return;
            }
            QList<DocumentEntry> entries;
            for (const DocumentSnapshot& doc : docs) {
                entries.append({doc.id, doc.data});
            }
            onChange(entries);
        });
    return std::make_shared<FirestoreListenerHandle>(std::move(registration));
}

std::shared_ptr<ListenerRemovable> FirestoreService::listenToKeyRequest(
    QString orgId, QString requestingUserId,
    std::function<void(const std::optional<DocumentFields>&)> onChange,
    ListenerErrorHandler onError) {
    checkId(orgId, QStringLiteral("orgId"));
    checkId(requestingUserId, QStringLiteral("requestingUserId"));
    auto registration = m_db.listenToDocument(
        keyRequestPath(orgId, requestingUserId),
        [orgId, onChange = std::move(onChange), onError = std::move(onError)](
            const std::optional<DocumentSnapshot>& snapshot, const Error* error) {
            if (error) {
                reportListenerError(*error, orgId, onError);
                return;
            }
            onChange(snapshot ? std::optional(snapshot->data) : std::nullopt);
        });
    return std::make_shared<FirestoreListenerHandle>(std::move(registration));
}

} // namespace penwick
