#pragma once

#include "foundation/Error.h"
#include "foundation/Task.h"
#include "platform/cloud/DocumentFields.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QProperty>
#include <QString>

#include <memory>
#include <optional>

namespace penwick {

class AuditLogServiceProtocol;
class Clock;
class EncryptionService;
class FirestoreServiceProtocol;
class ListenerRemovable;
class Scheduler;
class TurnQueue;

class KeyRecoveryError : public Error {
public:
    enum Kind {
        weakPassphrase = 1,
        requestLocked,
        invalidInput,
        emptyPassword,
        malformedBackupData,
        noBackupAvailable,
    };
    static KeyRecoveryError makeWeakPassphrase(qint64 minimumLength);
    static KeyRecoveryError makeRequestLocked(qint64 attempts);
    static KeyRecoveryError make(Kind kind); // the cases without a payload
    Kind kind() const { return static_cast<Kind>(code()); }

private:
    KeyRecoveryError(Kind kind, QString description);
};

// A member's key request as last seen; identified by the user id (unique within one
// organization's requests).
struct KeyRequestInfo {
    QString userId;
    QString orgId;
    QString status;
    std::optional<QString> reason;
    std::optional<QDateTime> createdAt;
    std::optional<QByteArray> wrappedKey;
    std::optional<QByteArray> salt;
    std::optional<qint64> iterations;
    std::optional<QString> displayName;
    std::optional<QString> email;
    qint64 attempts = 0;

    const QString& id() const { return userId; }
    friend bool operator==(const KeyRequestInfo&, const KeyRequestInfo&) = default;
};

// Gets an organization key back onto a device that lacks it: from the member's password backup,
// or from a key request that an administrator fulfils (outside this program) with the key
// wrapped under a passphrase shared by other means. Both roads end with the key in the keychain
// and an audit entry. Five wrong passphrases lock the request until it is fulfilled again.
//
// Main thread; its state is observable, and a write of the value a property holds notifies
// nobody. Applies of fulfilled requests run one at a time, so each reads the attempt count the
// previous one wrote. Errors of the database, the encryption service and the keychain pass
// through unchanged; no log line carries a password, passphrase or key material.
class KeyRecoveryService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasBackup READ hasBackup NOTIFY hasBackupChanged BINDABLE bindableHasBackup)
    Q_PROPERTY(std::optional<penwick::KeyRequestInfo> pendingRequest READ pendingRequest NOTIFY
                   pendingRequestChanged BINDABLE bindablePendingRequest)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged BINDABLE bindableIsLoading)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged
                   BINDABLE bindableErrorMessage)
    Q_PROPERTY(bool recoveryComplete READ recoveryComplete NOTIFY recoveryCompleteChanged BINDABLE
                   bindableRecoveryComplete)
public:
    static constexpr qint64 kMaxPassphraseAttempts = 5;

    struct Dependencies {
        FirestoreServiceProtocol& firestore;
        EncryptionService& encryption;
        AuditLogServiceProtocol& auditLog;
        // Where listener changes are applied.
        Scheduler& mainThread;
        const Clock& clock;
    };

    explicit KeyRecoveryService(Dependencies dependencies, QObject* parent = nullptr);
    ~KeyRecoveryService() override;

    bool hasBackup() const { return m_hasBackup; }
    QBindable<bool> bindableHasBackup() const { return &m_hasBackup; }
    const std::optional<KeyRequestInfo>& pendingRequest() const { return m_pendingRequest.value(); }
    QBindable<std::optional<KeyRequestInfo>> bindablePendingRequest() const {
        return &m_pendingRequest;
    }
    bool isLoading() const { return m_isLoading; }
    QBindable<bool> bindableIsLoading() const { return &m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage.value(); }
    QBindable<std::optional<QString>> bindableErrorMessage() const { return &m_errorMessage; }
    // The screen's model writes the failures it reports here, where the screen reads them.
    void setErrorMessage(const std::optional<QString>& message) { m_errorMessage = message; }
    bool recoveryComplete() const { return m_recoveryComplete; }
    QBindable<bool> bindableRecoveryComplete() const { return &m_recoveryComplete; }
    // The live listener on the member's request document, while one is started.
    const std::shared_ptr<ListenerRemovable>& fulfillmentListener() const { return m_listener; }

    // Sets hasBackup from whether the member's backup can be read. Never throws; does nothing
    // when an id is empty.
    Task<void> checkBackupAvailability(QString userId, QString orgId);
    // Opens the member's password backup with `password` and stores the key. Throws
    // invalidInput, emptyPassword, malformedBackupData, or what the database, the unwrapping or
    // the keychain threw.
    Task<void> restoreFromBackup(QString userId, QString orgId, QString password);
    // Files (or refiles, replacing any earlier request whole) the member's request. A request an
    // administrator has fulfilled and that is not locked is kept as it is, never replaced: its
    // wrapped key is what the member waits for. It then becomes `pendingRequest`, and nothing is
    // written.
    Task<void> createKeyRequest(QString userId, QString orgId, QString reason);
    // Reads the member's request as it stands into `pendingRequest` (nothing when there is none),
    // so a request fulfilled while nobody listened is found. Never throws: a failed read leaves
    // `pendingRequest` as it was. Does nothing when an id is empty.
    Task<void> loadPendingRequest(QString userId, QString orgId);
    // Follows the member's request document; replaces a listener already started. Changes are
    // applied on the main thread and dropped once the service is gone.
    void startFulfillmentListener(QString userId, QString orgId);
    void stopListeningForFulfillment();
    // Opens a fulfilled request with the administrator's passphrase and stores the key. A wrong
    // passphrase (a decryption failure) is counted in the request document and the fifth locks
    // it; other failures (the keychain, the database, a malformed request) say nothing about the
    // passphrase and are not counted. Throws requestLocked, invalidInput, emptyPassword,
    // malformedBackupData or the failure itself.
    Task<void> applyFulfilledRequest(QString userId, QString orgId, QString passphrase);
    Task<void> markRequestCompleted(QString userId, QString orgId);

Q_SIGNALS:
    void hasBackupChanged();
    void pendingRequestChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void recoveryCompleteChanged();

private:
    Task<void> unwrapAndStore(QString userId, QString orgId, QString secret, QByteArray wrappedKey,
                              QByteArray salt, qint64 iterations);
    void applyListenerChange(const QString& userId, const QString& orgId,
                             const DocumentFields& fields);
    static KeyRequestInfo requestInfo(const QString& userId, const QString& orgId,
                                      const DocumentFields& fields);

    FirestoreServiceProtocol& m_firestore;
    EncryptionService& m_encryption;
    AuditLogServiceProtocol& m_auditLog;
    Scheduler& m_mainThread;
    const Clock& m_clock;
    std::shared_ptr<ListenerRemovable> m_listener;
    // Applies take turns (kept out of this header, which moc reads).
    std::unique_ptr<TurnQueue> m_applyTurns;

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(KeyRecoveryService, bool, m_hasBackup, false,
                                         &KeyRecoveryService::hasBackupChanged)
    Q_OBJECT_BINDABLE_PROPERTY(KeyRecoveryService, std::optional<KeyRequestInfo>, m_pendingRequest,
                               &KeyRecoveryService::pendingRequestChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(KeyRecoveryService, bool, m_isLoading, false,
                                         &KeyRecoveryService::isLoadingChanged)
    Q_OBJECT_BINDABLE_PROPERTY(KeyRecoveryService, std::optional<QString>, m_errorMessage,
                               &KeyRecoveryService::errorMessageChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(KeyRecoveryService, bool, m_recoveryComplete, false,
                                         &KeyRecoveryService::recoveryCompleteChanged)
};

} // namespace penwick
