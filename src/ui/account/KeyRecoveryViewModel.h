#pragma once

#include "foundation/Task.h"

#include <QObject>
#include <QProperty>
#include <QString>

#include <optional>

namespace penwick {

class AuthService;
class KeyRecoveryService;
class SyncService;
class WorkspaceManager;

// The key-recovery screen's steps and actions over the recovery service, whose loading flag,
// message, backup availability, request and completion the screen reads there. Main thread; an
// equal write notifies nobody; no operation throws.
//
// Each operation takes the signed-in user and the current organization once, when it starts, and
// works on those to its end: a workspace switch meanwhile cannot make it mark or back up another
// organization's request and key. The screen's watches live here: a completed recovery moves to
// success, a request that turns fulfilled moves the waiting step on, one that turns locked says
// so. When the screen appears it reads the member's request as it stands, so a request fulfilled
// while the screen was closed is picked up, and a new request never replaces a fulfilment.
class KeyRecoveryViewModel : public QObject {
    Q_OBJECT
public:
    enum class RecoveryStep {
        options,
        backupRestore,
        requestConfirm,
        requestWaiting,
        requestPassphrase,
        success
    };
    Q_ENUM(RecoveryStep)

private:
    Q_PROPERTY(penwick::KeyRecoveryViewModel::RecoveryStep step READ step WRITE setStep NOTIFY
                   stepChanged BINDABLE bindableStep)
    Q_PROPERTY(QString backupPassword READ backupPassword WRITE setBackupPassword NOTIFY
                   backupPasswordChanged BINDABLE bindableBackupPassword)
    Q_PROPERTY(QString requestReason READ requestReason WRITE setRequestReason NOTIFY
                   requestReasonChanged BINDABLE bindableRequestReason)
    Q_PROPERTY(QString passphrase READ passphrase WRITE setPassphrase NOTIFY passphraseChanged
                   BINDABLE bindablePassphrase)
    Q_PROPERTY(
        std::optional<QString> notice READ notice NOTIFY noticeChanged BINDABLE bindableNotice)

public:
    static constexpr int kMinimumPassphraseLength = 12;
    static constexpr qint64 kMaxAttempts = 5;

    KeyRecoveryViewModel(KeyRecoveryService& recoveryService, AuthService& authService,
                         WorkspaceManager& workspaceManager, SyncService* syncService,
                         QObject* parent = nullptr);

    RecoveryStep step() const { return m_step; }
    void setStep(RecoveryStep value) { m_step = value; }
    QBindable<RecoveryStep> bindableStep() { return &m_step; }
    const QString& backupPassword() const { return m_backupPassword.value(); }
    void setBackupPassword(const QString& value) { m_backupPassword = value; }
    QBindable<QString> bindableBackupPassword() { return &m_backupPassword; }
    const QString& requestReason() const { return m_requestReason.value(); }
    void setRequestReason(const QString& value) { m_requestReason = value; }
    QBindable<QString> bindableRequestReason() { return &m_requestReason; }
    const QString& passphrase() const { return m_passphrase.value(); }
    void setPassphrase(const QString& value) { m_passphrase = value; }
    QBindable<QString> bindablePassphrase() { return &m_passphrase; }
    // What the success step adds when the work after a recovered key failed in part.
    const std::optional<QString>& notice() const { return m_notice.value(); }
    QBindable<std::optional<QString>> bindableNotice() const { return &m_notice; }

    KeyRecoveryService& recoveryService() const { return m_recoveryService; }
    std::optional<QString> errorMessage() const;
    void setErrorMessage(const std::optional<QString>& message);

    // Derived for the screen from the service.
    bool isRequestLocked() const;
    // Attempts left, shown once one has failed and the request is not locked.
    std::optional<qint64> attemptsRemaining() const;
    bool canRestore() const;
    bool canRequest() const;
    bool canRecover() const;

    // The screen appeared: checks for a backup and reads the member's request as it stands.
    Task<void> appear();
    Task<void> restoreFromBackup();
    Task<void> requestKey();
    Task<void> submitPassphrase();
    // "Done": stops listening and retries the templates whose decryption failed, without waiting.
    void finishRecovery();
    // The back control of the backup and request steps.
    void backToOptions();
    // The close button: stops listening; the screen then dismisses itself.
    void close();

    static QString lockedMessage() {
        return QStringLiteral(
            "Request locked after too many failed attempts. Ask your admin to re-fulfill.");
    }
    static QString shortPassphraseMessage();

Q_SIGNALS:
    void stepChanged();
    void backupPasswordChanged();
    void requestReasonChanged();
    void passphraseChanged();
    void noticeChanged();

private:
    struct Ids {
        QString userId;
        QString orgId;
    };
    Ids currentIds() const;
    qint64 keyVersionOf(const QString& orgId) const;
    void onRecoveryCompleteChanged();
    void onPendingRequestChanged();
    void goToRequestStep();

    KeyRecoveryService& m_recoveryService;
    AuthService& m_authService;
    WorkspaceManager& m_workspaceManager;
    SyncService* m_syncService;
    std::optional<bool> m_lastFulfilled;
    std::optional<bool> m_lastLocked;

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(KeyRecoveryViewModel, RecoveryStep, m_step,
                                         RecoveryStep::options, &KeyRecoveryViewModel::stepChanged)
    Q_OBJECT_BINDABLE_PROPERTY(KeyRecoveryViewModel, QString, m_backupPassword,
                               &KeyRecoveryViewModel::backupPasswordChanged)
    Q_OBJECT_BINDABLE_PROPERTY(KeyRecoveryViewModel, QString, m_requestReason,
                               &KeyRecoveryViewModel::requestReasonChanged)
    Q_OBJECT_BINDABLE_PROPERTY(KeyRecoveryViewModel, QString, m_passphrase,
                               &KeyRecoveryViewModel::passphraseChanged)
    Q_OBJECT_BINDABLE_PROPERTY(KeyRecoveryViewModel, std::optional<QString>, m_notice,
                               &KeyRecoveryViewModel::noticeChanged)
};

} // namespace penwick
