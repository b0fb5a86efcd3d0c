#include "organizations/KeyRecoveryService.h"

#include "accounts/FirestoreService.h"
#include "accounts/TurnQueue.h"
#include "foundation/Clock.h"
#include "foundation/Scheduler.h"
#include "logging/Log.h"
#include "organizations/AuditLogService.h"
#include "organizations/EncryptionService.h"

#include <QPointer>
#include <QScopeGuard>

#include <exception>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::encryption;

Log::Metadata org(const QString& orgId) {
    return {{QStringLiteral("orgId"), orgId}};
}

struct WrappedKey {
    QByteArray wrappedKey;
    QByteArray salt;
    qint64 iterations = 0;
};

std::optional<WrappedKey> wrappedKeyIn(const DocumentFields& fields) {
    const auto wrapped = fields::data(fields, QStringLiteral("wrappedKey"));
    const auto salt = fields::data(fields, QStringLiteral("salt"));
    const auto iterations = fields::integer(fields, QStringLiteral("iterations"));
    if (!wrapped || !salt || !iterations) {
        return std::nullopt;
    }
    return WrappedKey{*wrapped, *salt, *iterations};
}

bool isWrongSecret(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EncryptionError& error) {
        return error.kind() == EncryptionError::decryptionFailed;
    } catch (...) {
        return false;
    }
}

} // namespace

KeyRecoveryError::KeyRecoveryError(Kind kind, QString description)
    : Error(QStringLiteral("penwick.keyRecovery"), kind, std::move(description)) {}

KeyRecoveryError KeyRecoveryError::makeWeakPassphrase(qint64 minimumLength) {
    return KeyRecoveryError(
        weakPassphrase,
        QStringLiteral("Passphrase must be at least %1 characters").arg(minimumLength));
}

KeyRecoveryError KeyRecoveryError::makeRequestLocked(qint64 attempts) {
    return KeyRecoveryError(
        requestLocked,
        QStringLiteral("Request locked after %1 failed attempts. Ask your admin to re-fulfill.")
            .arg(attempts));
}

KeyRecoveryError KeyRecoveryError::make(Kind kind) {
    switch (kind) {
    case invalidInput:
        return KeyRecoveryError(kind, QStringLiteral("Invalid input parameters"));
    case emptyPassword:
        return KeyRecoveryError(kind, QStringLiteral("Password cannot be empty"));
    case malformedBackupData:
        return KeyRecoveryError(kind, QStringLiteral("Key backup data is malformed or incomplete"));
    case noBackupAvailable:
        return KeyRecoveryError(kind, QStringLiteral("No key backup found for this organization"));
    case weakPassphrase:
    case requestLocked:
        break;
    }
    return KeyRecoveryError(invalidInput, QStringLiteral("Invalid input parameters"));
}

KeyRecoveryService::KeyRecoveryService(Dependencies d, QObject* parent)
    : QObject(parent), m_firestore(d.firestore), m_encryption(d.encryption), m_auditLog(d.auditLog),
      m_mainThread(d.mainThread), m_clock(d.clock), m_applyTurns(std::make_unique<TurnQueue>()) {}

KeyRecoveryService::~KeyRecoveryService() {
    stopListeningForFulfillment();
}

Task<void> KeyRecoveryService::checkBackupAvailability(QString userId, QString orgId) {
    if (userId.isEmpty() || orgId.isEmpty()) {
        co_return;
    }
    Log::debug(kCategory, QStringLiteral("Checking key backup availability"), org(orgId));
    bool found = false;
    try {
        co_await m_firestore.loadKeyBackup(userId, orgId);
        found = true;
    } catch (const std::exception&) {
        // Not stored, or not reachable: either way there is no backup to offer now.
    }
    m_hasBackup = found;
    Log::log(found ? Log::Level::info : Log::Level::debug, kCategory,
             found ? QStringLiteral("Key backup found") : QStringLiteral("No key backup found"),
             std::nullopt, org(orgId));
}

Task<void> KeyRecoveryService::unwrapAndStore(QString userId, QString orgId, QString secret,
                                              QByteArray wrappedKey, QByteArray salt,
                                              qint64 iterations) {
    Log::info(kCategory, QStringLiteral("Restoring key from backup"), org(orgId));
    SecureBytes key =
        co_await m_encryption.unwrapKeyWithPassword(wrappedKey, salt, secret, iterations);
    co_await m_encryption.storeOrgKey(std::move(key), orgId, userId);
    Log::info(kCategory, QStringLiteral("Key restored from backup"), org(orgId));
}

Task<void> KeyRecoveryService::restoreFromBackup(QString userId, QString orgId, QString password) {
    if (userId.isEmpty() || orgId.isEmpty()) {
        throw KeyRecoveryError::make(KeyRecoveryError::invalidInput);
    }
    if (password.isEmpty()) {
        throw KeyRecoveryError::make(KeyRecoveryError::emptyPassword);
    }
    m_isLoading = true;
    // isLoading is false again on every way out.
    const auto loading = qScopeGuard([this] { m_isLoading = false; });
    m_errorMessage = std::nullopt;
    Log::info(kCategory, QStringLiteral("Restoring key from backup"), org(orgId));
    const DocumentFields backup = co_await m_firestore.loadKeyBackup(userId, orgId);
    const auto wrapped = wrappedKeyIn(backup);
    if (!wrapped) {
        Log::error(kCategory, QStringLiteral("Key backup data is malformed"), org(orgId));
        throw KeyRecoveryError::make(KeyRecoveryError::malformedBackupData);
    }
    co_await unwrapAndStore(userId, orgId, password, wrapped->wrappedKey, wrapped->salt,
                            wrapped->iterations);
    m_recoveryComplete = true;
    Log::info(kCategory, QStringLiteral("Key restored from backup successfully"), org(orgId));
    // Named, not braced in the call: g++ 12 miscompiles an initializer list inside co_await.
    const QMap<QString, QString> details{
        {QStringLiteral("method"), QStringLiteral("passwordBackup")}};
    co_await m_auditLog.writeEntry(orgId, QStringLiteral("key.backupRestored"), userId, details);
}

Task<void> KeyRecoveryService::createKeyRequest(QString userId, QString orgId, QString reason) {
    if (userId.isEmpty() || orgId.isEmpty()) {
        throw KeyRecoveryError::make(KeyRecoveryError::invalidInput);
    }
    m_isLoading = true;
    // isLoading is false again on every way out.
    const auto loading = qScopeGuard([this] { m_isLoading = false; });
    m_errorMessage = std::nullopt;
    std::optional<DocumentFields> existing;
    try {
        existing = co_await m_firestore.loadKeyRequest(orgId, userId);
    } catch (const FirestoreError& error) {
        if (error.kind() != FirestoreError::documentNotFound) {
            throw;
        }
    }
    if (existing) {
        KeyRequestInfo current = requestInfo(userId, orgId, *existing);
        if (current.status == QLatin1String("fulfilled") &&
            current.attempts < kMaxPassphraseAttempts) {
            Log::info(kCategory,
                      QStringLiteral("Key request already fulfilled — keeping the fulfilment"),
                      org(orgId));
            m_pendingRequest = std::move(current);
            co_return;
        }
    }
    Log::info(kCategory, QStringLiteral("Creating key recovery request"), org(orgId));
    const QDateTime now = m_clock.currentDateTime();
    const DocumentFields request{{QStringLiteral("requestingUserId"), userId},
                                 {QStringLiteral("orgId"), orgId},
                                 {QStringLiteral("reason"), reason},
                                 {QStringLiteral("status"), QStringLiteral("pending")},
                                 {QStringLiteral("createdAt"), fields::timestamp(now)}};
    co_await m_firestore.createKeyRequest(orgId, userId, request);
    KeyRequestInfo info;
    info.userId = userId;
    info.orgId = orgId;
    info.status = QStringLiteral("pending");
    info.reason = reason;
    info.createdAt = now;
    m_pendingRequest = info;
    Log::info(kCategory, QStringLiteral("Key recovery request created"), org(orgId));
    const QMap<QString, QString> details{{QStringLiteral("reason"), reason}};
    co_await m_auditLog.writeEntry(orgId, QStringLiteral("key.requestCreated"), userId, details);
}

void KeyRecoveryService::startFulfillmentListener(QString userId, QString orgId) {
    if (userId.isEmpty() || orgId.isEmpty()) {
        return;
    }
    stopListeningForFulfillment();
    Log::debug(kCategory, QStringLiteral("Starting fulfillment listener"), org(orgId));
    const QPointer<KeyRecoveryService> weak(this);
    Scheduler* mainThread = &m_mainThread;
    auto onChange = [weak, mainThread, userId,
                     orgId](const std::optional<DocumentFields>& snapshot) {
        if (!snapshot) {
            return;
        }
        // May arrive on any thread: the change is applied on the main thread, if the service
        // is still there by then.
        mainThread->post([weak, userId, orgId, fields = *snapshot] {
            if (weak) {
                weak->applyListenerChange(userId, orgId, fields);
            }
        });
    };
    try {
        m_listener = m_firestore.listenToKeyRequest(orgId, userId, std::move(onChange));
    } catch (const std::exception& error) {
        Log::error(kCategory, QStringLiteral("Failed to start fulfillment listener"),
                   LogError(error),
                   {{QStringLiteral("orgId"), orgId},
                    {QStringLiteral("error"), LogError(error).description()}});
    }
}

KeyRequestInfo KeyRecoveryService::requestInfo(const QString& userId, const QString& orgId,
                                               const DocumentFields& data) {
    KeyRequestInfo info;
    info.userId = userId;
    info.orgId = orgId;
    info.status =
        fields::string(data, QStringLiteral("status")).value_or(QStringLiteral("pending"));
    info.reason = fields::string(data, QStringLiteral("reason"));
    info.createdAt = fields::date(data, QStringLiteral("createdAt"));
    info.wrappedKey = fields::data(data, QStringLiteral("wrappedKey"));
    info.salt = fields::data(data, QStringLiteral("salt"));
    info.iterations = fields::integer(data, QStringLiteral("iterations"));
    info.attempts = fields::integer(data, QStringLiteral("attempts")).value_or(0);
    return info;
}

void KeyRecoveryService::applyListenerChange(const QString& userId, const QString& orgId,
                                             const DocumentFields& data) {
    KeyRequestInfo info = requestInfo(userId, orgId, data);
    const bool fulfilled = info.status == QLatin1String("fulfilled");
    m_pendingRequest = std::move(info);
    if (fulfilled) {
        Log::info(kCategory, QStringLiteral("Key request fulfilled by admin"), org(orgId));
    }
}

Task<void> KeyRecoveryService::loadPendingRequest(QString userId, QString orgId) {
    if (userId.isEmpty() || orgId.isEmpty()) {
        co_return;
    }
    const QPointer<KeyRecoveryService> self(this);
    std::optional<DocumentFields> found;
    bool failed = false;
    try {
        found = co_await m_firestore.loadKeyRequest(orgId, userId);
    } catch (const FirestoreError& error) {
        failed = error.kind() != FirestoreError::documentNotFound;
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self || failed) {
        co_return;
    }
    if (!found) {
        m_pendingRequest = std::nullopt;
        co_return;
    }
    m_pendingRequest = requestInfo(userId, orgId, *found);
}

void KeyRecoveryService::stopListeningForFulfillment() {
    if (auto listener = std::exchange(m_listener, nullptr)) {
        listener->remove();
    }
}

Task<void> KeyRecoveryService::applyFulfilledRequest(QString userId, QString orgId,
                                                     QString passphrase) {
    if (userId.isEmpty() || orgId.isEmpty()) {
        throw KeyRecoveryError::make(KeyRecoveryError::invalidInput);
    }
    if (passphrase.isEmpty()) {
        throw KeyRecoveryError::make(KeyRecoveryError::emptyPassword);
    }
    // One apply at a time: the next reads the attempt count this one writes.
    TurnQueue::Ticket ticket(*m_applyTurns);
    co_await ticket.turn();
    m_isLoading = true;
    // isLoading is false again on every way out.
    const auto loading = qScopeGuard([this] { m_isLoading = false; });
    m_errorMessage = std::nullopt;
    Log::info(kCategory, QStringLiteral("Applying fulfilled key request"), org(orgId));

    const DocumentFields request = co_await m_firestore.loadKeyRequest(orgId, userId);
    const qint64 attempts = fields::integer(request, QStringLiteral("attempts")).value_or(0);
    if (fields::string(request, QStringLiteral("status")) == QStringLiteral("locked") ||
        attempts >= kMaxPassphraseAttempts) {
        Log::warning(kCategory, QStringLiteral("Key request is locked"),
                     {{QStringLiteral("orgId"), orgId},
                      {QStringLiteral("attempts"), QString::number(attempts)}});
        throw KeyRecoveryError::makeRequestLocked(attempts);
    }
    const auto wrapped = wrappedKeyIn(request);
    if (!wrapped) {
        Log::error(kCategory, QStringLiteral("Fulfilled request data is malformed"), org(orgId));
        throw KeyRecoveryError::make(KeyRecoveryError::malformedBackupData);
    }

    std::exception_ptr failure;
    try {
        co_await unwrapAndStore(userId, orgId, passphrase, wrapped->wrappedKey, wrapped->salt,
                                wrapped->iterations);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        m_recoveryComplete = true;
        Log::info(kCategory, QStringLiteral("Key recovered from admin-fulfilled request"),
                  org(orgId));
        const QMap<QString, QString> details{
            {QStringLiteral("method"), QStringLiteral("adminFulfillment")}};
        co_await m_auditLog.writeEntry(orgId, QStringLiteral("key.requestApplied"), userId,
                                       details);
        co_return;
    }
    // Only a passphrase that does not open the key counts against the request; a keychain or
    // worker failure says nothing about the passphrase.
    if (!isWrongSecret(failure)) {
        std::rethrow_exception(failure);
    }
    const qint64 count = attempts + 1;
    DocumentFields update{{QStringLiteral("attempts"), count}};
    if (count >= kMaxPassphraseAttempts) {
        update.insert(QStringLiteral("status"), QStringLiteral("locked"));
        Log::warning(kCategory, QStringLiteral("Key request locked after max attempts"),
                     {{QStringLiteral("orgId"), orgId},
                      {QStringLiteral("attempts"), QString::number(count)}});
    } else {
        Log::warning(kCategory, QStringLiteral("Passphrase attempt failed"),
                     {{QStringLiteral("orgId"), orgId},
                      {QStringLiteral("attempt"), QString::number(count)},
                      {QStringLiteral("maxAttempts"), QString::number(kMaxPassphraseAttempts)}});
    }
    std::optional<LogError> updateFailure;
    try {
        co_await m_firestore.updateKeyRequest(orgId, userId, update);
    } catch (const std::exception& error) {
        updateFailure = LogError(error);
    }
    if (updateFailure) {
        Log::error(kCategory, QStringLiteral("Failed to update key request attempts in Firestore"),
                   *updateFailure,
                   {{QStringLiteral("orgId"), orgId},
                    {QStringLiteral("attempts"), QString::number(count)},
                    {QStringLiteral("error"), updateFailure->description()}});
    }
    if (auto pending = m_pendingRequest.value()) {
        pending->attempts = count;
        m_pendingRequest = pending;
    }
    std::rethrow_exception(failure);
}

Task<void> KeyRecoveryService::markRequestCompleted(QString userId, QString orgId) {
    if (userId.isEmpty() || orgId.isEmpty()) {
        throw KeyRecoveryError::make(KeyRecoveryError::invalidInput);
    }
    Log::info(kCategory, QStringLiteral("Marking key request as completed"), org(orgId));
    const DocumentFields completed{
        {QStringLiteral("status"), QStringLiteral("completed")},
        {QStringLiteral("completedAt"), fields::timestamp(m_clock.currentDateTime())}};
    co_await m_firestore.updateKeyRequest(orgId, userId, completed);
    co_await m_auditLog.writeEntry(orgId, QStringLiteral("key.requestCompleted"), userId,
                                   QMap<QString, QString>());
}

} // namespace penwick
