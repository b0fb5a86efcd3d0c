#include "model/WorkspaceManager.h"

#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "model/Invitation.h"
#include "model/Organization.h"
#include "model/OrganizationMember.h"
#include "model/Team.h"
#include "model/TeamMember.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/TemplateTranslation.h"
#include "model/TemplateVersion.h"
#include "model/UserProfile.h"
#include "platform/store/ModelContext.h"
#include "platform/store/StoreError.h"

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::workspace;

QString lastWorkspaceKey(const QString& userId) {
    return QStringLiteral("lastWorkspaceOrgId_") + userId;
}

} // namespace

WorkspaceManager::WorkspaceManager(OpenedStore store,
                                   std::shared_ptr<WorkspaceStoreFactory> storeFactory,
                                   UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_container(std::move(store.container)),
      m_storeIsTemporary(store.isTemporary), m_storeFactory(std::move(storeFactory)),
      m_defaults(defaults) {
    m_currentWorkspace.setValueBypassingBindings(Workspace::personal());
    m_availableWorkspaces.setValueBypassingBindings({Workspace::personal()});
    ModelContext& context = m_container->mainContext();
    m_currentStore = m_storeFactory->makeTemplateStore(context, std::nullopt);
    m_currentStyleStore = m_storeFactory->makeStyleStore(context, std::nullopt);
    // A new library, or the temporary one after a failed open, starts with the starter content.
    if (m_currentStore->categories().empty()) {
        m_currentStore->seedDefaultContent();
        m_currentStore->save();
        m_currentStore->fetchCategories();
    }
    if (m_currentStyleStore) {
        m_currentStyleStore->seedDefaultStylesIfNeeded();
    }
}

WorkspaceManager::~WorkspaceManager() {
    // The stores hold records of the container's context; they go first.
    m_currentStore.reset();
    m_currentStyleStore.reset();
}

QString WorkspaceManager::storeWarningMessage() {
    return QStringLiteral("Nothing you change now is kept: Penwick could not open your library, "
                          "so this session works on an empty one. Quit and reopen Penwick to try "
                          "your library again.");
}

void WorkspaceManager::setAuthService(std::shared_ptr<CurrentUserSource> service) {
    m_authService = std::move(service);
    Q_EMIT dependenciesChanged();
}

void WorkspaceManager::setSyncService(std::shared_ptr<SyncServiceProtocol> service) {
    m_syncService = std::move(service);
    Q_EMIT dependenciesChanged();
}

void WorkspaceManager::setEncryptionService(std::shared_ptr<EncryptionServiceProtocol> service) {
    m_encryptionService = std::move(service);
    Q_EMIT dependenciesChanged();
}

void WorkspaceManager::setActivityTracker(std::shared_ptr<DailyActivityTracker> tracker) {
    m_activityTracker = std::move(tracker);
    Q_EMIT dependenciesChanged();
}

void WorkspaceManager::setActivationTracker(std::shared_ptr<ActivationTracker> tracker) {
    m_activationTracker = std::move(tracker);
    Q_EMIT dependenciesChanged();
}

void WorkspaceManager::setAnalyticsService(std::shared_ptr<AnalyticsService> service) {
    m_analyticsService = std::move(service);
    Q_EMIT dependenciesChanged();
}

void WorkspaceManager::setMembershipListener(std::shared_ptr<ListenerRemovable> listener) {
    m_membershipListener = std::move(listener);
    Q_EMIT dependenciesChanged();
}

std::optional<QString> WorkspaceManager::signedInUserId() const {
    return m_authService ? m_authService->currentUserId() : std::nullopt;
}

void WorkspaceManager::setCurrentStore(std::shared_ptr<WorkspaceTemplateStore> store) {
    if (store != m_currentStore) {
        m_currentStore = std::move(store);
        Q_EMIT currentStoreChanged();
    }
}

void WorkspaceManager::setCurrentStyleStore(std::shared_ptr<WorkspaceStyleStore> store) {
    if (store != m_currentStyleStore) {
        m_currentStyleStore = std::move(store);
        Q_EMIT currentStyleStoreChanged();
    }
}

void WorkspaceManager::buildStores() {
    ModelContext& context = m_container->mainContext();
    auto store = m_storeFactory->makeTemplateStore(context, std::nullopt);
    store->setActivityTracker(m_activityTracker);
    store->setActivationTracker(m_activationTracker);
    store->setAnalyticsService(m_analyticsService);
    setCurrentStore(std::move(store));
    setCurrentStyleStore(m_storeFactory->makeStyleStore(context, std::nullopt));
}

void WorkspaceManager::restoreLastWorkspace() {
    const auto userId = signedInUserId();
    if (!userId) {
        return;
    }
    const QString saved = m_defaults.stringValue(lastWorkspaceKey(*userId)).value_or(QString());
    if (saved.isEmpty()) {
        return;
    }
    for (const Workspace& workspace : availableWorkspaces()) {
        if (workspace.type.orgId() == saved) {
            Log::info(kCategory, QStringLiteral("Restoring last workspace"),
                      {{QStringLiteral("orgId"), saved}});
            switchWorkspace(workspace);
            return;
        }
    }
    Log::debug(kCategory, QStringLiteral("Last workspace not found, staying on personal"),
               {{QStringLiteral("savedOrgId"), saved}});
}

void WorkspaceManager::switchWorkspace(const Workspace& workspace) {
    if (workspace == currentWorkspace()) {
        return;
    }
    if (workspace.type.isOrganization()) {
        Log::warning(kCategory,
                     QStringLiteral("Teams disabled — ignoring non-personal workspace switch"));
        return;
    }
    m_currentWorkspace = workspace;
    if (const auto userId = signedInUserId()) {
        m_defaults.setValue(lastWorkspaceKey(*userId), QString());
    }
    buildStores();
}

void WorkspaceManager::switchToPlaceholderWorkspace(const Workspace& workspace) {
    if (workspace == currentWorkspace()) {
        return;
    }
    m_currentWorkspace = workspace;
    Log::debug(kCategory, QStringLiteral("Switched to placeholder workspace"),
               {{QStringLiteral("id"), workspace.id}});
}

Task<void> WorkspaceManager::handleSignOut(std::optional<QString> outgoingUserId) {
    Log::info(kCategory, QStringLiteral("Handling sign-out cleanup"));
    if (auto listener = std::exchange(m_membershipListener, nullptr)) {
        listener->remove();
        Q_EMIT dependenciesChanged();
    }
    if (m_syncService) {
        m_syncService->cancelTasks();
    }
    // The authentication service has usually cleared its user by now; the caller's id is the
    // account whose keys must go.
    std::optional<QString> userId = outgoingUserId ? outgoingUserId : signedInUserId();
    if (m_encryptionService && userId && !userId->isEmpty()) {
        co_await deleteKeys(*userId);
    } else {
        Log::warning(
            kCategory,
            QStringLiteral("Skipping the keyring clean-up — no encryption service or userId"));
    }

    // Nothing below awaits, so no other work runs between the reset and the save.
    m_currentWorkspace = Workspace::personal();
    m_availableWorkspaces = QList<Workspace>{Workspace::personal()};
    buildStores();
    deleteSignedOutRecords();
    try {
        m_container->mainContext().save();
    } catch (const StoreError& error) {
        Log::error(kCategory, QStringLiteral("Saving the store failed during sign-out cleanup"),
                   error, {{QStringLiteral("error"), error.detail()}});
    }
    Log::info(kCategory, QStringLiteral("Sign-out cleanup complete"));
}

Task<void> WorkspaceManager::deleteKeys(QString userId) {
    std::vector<QString> orgIds;
    try {
        const auto memberships = m_container->mainContext().fetch<OrganizationMember>(
            FetchDescriptor().where(Predicate::equal(QStringLiteral("userId"), userId)));
        for (const auto& membership : memberships) {
            orgIds.push_back(membership->orgId());
        }
    } catch (const StoreError& error) {
        // Counts as no memberships: the personal key is still removed.
        Log::error(kCategory,
                   QStringLiteral("Reading the memberships failed — only the personal key is "
                                  "deleted"),
                   error, {{QStringLiteral("error"), error.detail()}});
    }
    // Held for the awaits, in case the dependency is replaced meanwhile.
    auto encryption = m_encryptionService;
    for (const QString& orgId : orgIds) {
        try {
            co_await encryption->deleteOrgKey(orgId, userId);
            Log::debug(kCategory, QStringLiteral("Deleted org key from the keyring"),
                       {{QStringLiteral("orgId"), orgId}});
        } catch (const std::exception& error) {
            Log::log(Log::Level::warning, kCategory,
                     QStringLiteral("Failed to delete org key from the keyring"), LogError(error),
                     Log::Metadata{{QStringLiteral("orgId"), orgId}});
        }
    }
    try {
        co_await encryption->deleteDeprecatedPersonalKey(userId);
        Log::debug(kCategory, QStringLiteral("Deleted personal key from the keyring"));
    } catch (const std::exception& error) {
        Log::log(Log::Level::warning, kCategory,
                 QStringLiteral("Failed to delete personal key from the keyring"), LogError(error));
    }
    Log::info(kCategory, QStringLiteral("Keyring clean-up complete"),
              {{QStringLiteral("orgKeys"), QString::number(orgIds.size())}});
}

void WorkspaceManager::deleteSignedOutRecords() {
    ModelContext& context = m_container->mainContext();
    const auto deleteAll = [&context](const EntityDescription& entity,
                                      const FetchDescriptor& descriptor) {
        try {
            for (const auto& record : context.fetchRecords(entity, descriptor)) {
                context.remove(record);
            }
        } catch (const StoreError& error) {
            // That type is skipped; the others are still deleted.
            Log::error(kCategory,
                       QStringLiteral("Reading %1 records failed — they stay in the store")
                           .arg(entity.name()),
                       error, {{QStringLiteral("error"), error.detail()}});
        }
    };
    const FetchDescriptor everything;
    const auto ofOrganizations =
        FetchDescriptor().where(Predicate::isNotNull(QStringLiteral("orgId")));
    deleteAll(Organization::entityDescription(), everything);
    deleteAll(OrganizationMember::entityDescription(), everything);
    deleteAll(Invitation::entityDescription(), everything);
    deleteAll(Team::entityDescription(), everything);
    deleteAll(TeamMember::entityDescription(), everything);
    deleteAll(UserProfile::entityDescription(), everything);
    deleteAll(Template::entityDescription(), ofOrganizations);
    deleteAll(TemplateCategory::entityDescription(), ofOrganizations);
    deleteAll(TemplateVersion::entityDescription(), ofOrganizations);
    deleteAll(TemplateTranslation::entityDescription(), ofOrganizations);
}

} // namespace penwick
