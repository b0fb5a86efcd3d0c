#include "ui/account/KeyRecoveryViewModel.h"

#include "accounts/AuthService.h"
#include "accounts/SyncService.h"
#include "model/Organization.h"
#include "model/WorkspaceManager.h"
#include "organizations/KeyRecoveryService.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include <QPointer>

namespace penwick {

namespace {
QString messageOf(const std::exception& error) {
    if (const auto* known = dynamic_cast<const Error*>(&error)) {
        return known->userMessage();
    }
    return QString::fromUtf8(error.what());
}

bool hasStatus(const std::optional<KeyRequestInfo>& request, const char* status) {
    return request && request->status == QLatin1String(status);
}
} // namespace

KeyRecoveryViewModel::KeyRecoveryViewModel(KeyRecoveryService& recoveryService,
                                           AuthService& authService,
                                           WorkspaceManager& workspaceManager,
                                           SyncService* syncService, QObject* parent)
    : QObject(parent), m_recoveryService(recoveryService), m_authService(authService),
      m_workspaceManager(workspaceManager), m_syncService(syncService) {
    const auto& request = m_recoveryService.pendingRequest();
    if (request) {
        m_lastFulfilled = hasStatus(request, "fulfilled");
        m_lastLocked = hasStatus(request, "locked");
    }
    connect(&m_recoveryService, &KeyRecoveryService::recoveryCompleteChanged, this,
            &KeyRecoveryViewModel::onRecoveryCompleteChanged);
    connect(&m_recoveryService, &KeyRecoveryService::pendingRequestChanged, this,
            &KeyRecoveryViewModel::onPendingRequestChanged);
}

QString KeyRecoveryViewModel::shortPassphraseMessage() {
    return QStringLiteral("Passphrase must be at least %1 characters")
        .arg(kMinimumPassphraseLength);
}

std::optional<QString> KeyRecoveryViewModel::errorMessage() const {
    return m_recoveryService.errorMessage();
}

void KeyRecoveryViewModel::setErrorMessage(const std::optional<QString>& message) {
    m_recoveryService.setErrorMessage(message);
}

KeyRecoveryViewModel::Ids KeyRecoveryViewModel::currentIds() const {
    Ids ids;
    if (const AuthUserPtr& user = m_authService.currentUser()) {
        ids.userId = user->uid();
    }
    const Workspace workspace = m_workspaceManager.currentWorkspace();
    if (workspace.type.isOrganization()) {
        ids.orgId = workspace.type.orgId().value_or(QString());
    }
    return ids;
}

bool KeyRecoveryViewModel::isRequestLocked() const {
    return hasStatus(m_recoveryService.pendingRequest(), "locked");
}

std::optional<qint64> KeyRecoveryViewModel::attemptsRemaining() const {
    const auto& request = m_recoveryService.pendingRequest();
    if (!request || request->attempts < 1 || isRequestLocked()) {
        return std::nullopt;
    }
    return std::max<qint64>(0, kMaxAttempts - request->attempts);
}

bool KeyRecoveryViewModel::canRestore() const {
    return !m_backupPassword.value().isEmpty() && !m_recoveryService.isLoading();
}

bool KeyRecoveryViewModel::canRequest() const {
    return !m_recoveryService.isLoading();
}

bool KeyRecoveryViewModel::canRecover() const {
    return m_passphrase.value().size() >= kMinimumPassphraseLength &&
           !m_recoveryService.isLoading() && !isRequestLocked();
}

void KeyRecoveryViewModel::onRecoveryCompleteChanged() {
    if (m_recoveryService.recoveryComplete() && m_step != RecoveryStep::success) {
        m_step = RecoveryStep::success;
    }
}

void KeyRecoveryViewModel::onPendingRequestChanged() {
    const auto& request = m_recoveryService.pendingRequest();
    std::optional<bool> fulfilled;
    std::optional<bool> locked;
    if (request) {
        fulfilled = hasStatus(request, "fulfilled");
        locked = hasStatus(request, "locked");
    }
    const bool turnedFulfilled = fulfilled == true && m_lastFulfilled != true;
    const bool turnedLocked = locked == true && m_lastLocked != true;
    m_lastFulfilled = fulfilled;
    m_lastLocked = locked;
    if (turnedFulfilled && m_step == RecoveryStep::requestWaiting) {
        m_step = RecoveryStep::requestPassphrase;
    }
    if (turnedLocked && m_step == RecoveryStep::requestPassphrase) {
        setErrorMessage(lockedMessage());
    }
}

Task<void> KeyRecoveryViewModel::appear() {
    const QPointer<KeyRecoveryViewModel> self(this);
    KeyRecoveryService* service = &m_recoveryService;
    const Ids ids = currentIds();
    co_await service->checkBackupAvailability(ids.userId, ids.orgId);
    co_await service->loadPendingRequest(ids.userId, ids.orgId);
    if (!self || ids.userId.isEmpty() || ids.orgId.isEmpty() || m_step != RecoveryStep::options) {
        co_return;
    }
    const auto& request = service->pendingRequest();
    if (!request || request->orgId != ids.orgId || request->userId != ids.userId) {
        co_return;
    }
    // A request filed earlier picks up where it stands, and the watch follows it from here.
    if (request->status == QLatin1String("pending")) {
        service->startFulfillmentListener(ids.userId, ids.orgId);
        m_step = RecoveryStep::requestWaiting;
    } else if (request->status == QLatin1String("fulfilled") ||
               request->status == QLatin1String("locked")) {
        service->startFulfillmentListener(ids.userId, ids.orgId);
        m_step = RecoveryStep::requestPassphrase;
    }
}

Task<void> KeyRecoveryViewModel::restoreFromBackup() {
    const QPointer<KeyRecoveryViewModel> self(this);
    KeyRecoveryService* service = &m_recoveryService;
    const Ids ids = currentIds();
    std::optional<QString> failure;
    try {
        co_await service->restoreFromBackup(ids.userId, ids.orgId, m_backupPassword);
    } catch (const std::exception& error) {
        failure = messageOf(error);
    }
    if (failure) {
        service->setErrorMessage(failure);
    }
    co_return;
}

Task<void> KeyRecoveryViewModel::requestKey() {
    const QPointer<KeyRecoveryViewModel> self(this);
    KeyRecoveryService* service = &m_recoveryService;
    const Ids ids = currentIds();
    std::optional<QString> failure;
    try {
        co_await service->createKeyRequest(ids.userId, ids.orgId, m_requestReason);
    } catch (const std::exception& error) {
        failure = messageOf(error);
    }
    if (failure) {
        service->setErrorMessage(failure);
        co_return;
    }
    service->startFulfillmentListener(ids.userId, ids.orgId);
    if (!self) {
        co_return;
    }
    // A fulfilment that was already there is kept by the service: go straight to the passphrase.
    m_step = hasStatus(service->pendingRequest(), "fulfilled") ? RecoveryStep::requestPassphrase
                                                               : RecoveryStep::requestWaiting;
}

Task<void> KeyRecoveryViewModel::submitPassphrase() {
    const QPointer<KeyRecoveryViewModel> self(this);
    KeyRecoveryService* service = &m_recoveryService;
    AuthService* auth = &m_authService;
    const Ids ids = currentIds();
    const QString passphrase = m_passphrase;
    if (!passphrase.isEmpty() && passphrase.size() < kMinimumPassphraseLength) {
        // Shorter than any passphrase an administrator can set: not sent, so it costs no attempt.
        service->setErrorMessage(shortPassphraseMessage());
        co_return;
    }
    std::optional<QString> failure;
    try {
        co_await service->applyFulfilledRequest(ids.userId, ids.orgId, passphrase);
    } catch (const std::exception& error) {
        failure = messageOf(error);
    }
    if (failure) {
        service->setErrorMessage(failure);
        co_return;
    }
    std::optional<QString> markFailure;
    try {
        co_await service->markRequestCompleted(ids.userId, ids.orgId);
    } catch (const std::exception& error) {
        markFailure = messageOf(error);
    }
    if (markFailure && self) {
        m_notice = QStringLiteral("Your key is restored, but the request could not be closed: ") +
                   *markFailure;
    }
    const qint64 version = self ? keyVersionOf(ids.orgId) : 1;
    co_await auth->createInitialKeyBackup(ids.orgId, version);
}

qint64 KeyRecoveryViewModel::keyVersionOf(const QString& orgId) const {
    try {
        const auto found = m_workspaceManager.container().mainContext().fetch<Organization>(
            FetchDescriptor().where(Predicate::equal(QStringLiteral("firestoreId"), orgId)));
        if (!found.empty()) {
            return found.front()->encryptionKeyVersion();
        }
    } catch (const std::exception&) {
        // The first version, as a new organization has.
    }
    return 1;
}

void KeyRecoveryViewModel::finishRecovery() {
    m_recoveryService.stopListeningForFulfillment();
    if (m_syncService) {
        spawn([sync = QPointer<SyncService>(m_syncService)]() -> Task<void> {
            if (sync) {
                co_await sync->retryFailedDecryptions();
            }
        });
    }
}

void KeyRecoveryViewModel::backToOptions() {
    if (m_step == RecoveryStep::backupRestore) {
        m_backupPassword = QString();
    } else if (m_step == RecoveryStep::requestConfirm) {
        m_requestReason = QString();
    }
    m_step = RecoveryStep::options;
    setErrorMessage(std::nullopt);
}

void KeyRecoveryViewModel::close() {
    m_recoveryService.stopListeningForFulfillment();
}

} // namespace penwick
