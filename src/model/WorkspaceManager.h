#pragma once

#include "foundation/Task.h"
#include "model/Workspace.h"
#include "model/WorkspaceDependencies.h"
#include "model/WorkspaceStores.h"
#include "platform/store/ModelContainer.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QProperty>

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class StoreError;
class UserDefaults;

// Why the library file could not be opened, in words for the person at the computer: what
// happened, where the file is kept and what they can do.
struct StoreOpenProblem {
    enum class Kind {
        // Not a library Penwick can read: damaged, or another program's file.
        damaged,
        // Saved by a newer Penwick.
        newerVersion,
        // Held by another program, most likely a Penwick that is still running.
        inUse,
        // The file or its folder cannot be read or written.
        unreadable,
    };
    Kind kind = Kind::unreadable;
    QString path;
    // The engine's description, for the log; never shown.
    QString detail;

    static Kind kindOf(const StoreError& error);
    QString title() const;
    QString explanation() const;
    // Only a damaged file is set aside for a new library: one that is in use, newer or
    // unreadable may open again once the cause is gone.
    bool canStartNewLibrary() const { return kind == Kind::damaged; }
};

// The container the program opened at start, and whether it is only a temporary one in memory
// because the library file could not be opened (then `problem` says why).
struct OpenedStore {
    std::unique_ptr<ModelContainer> container;
    bool isTemporary = false;
    std::optional<StoreOpenProblem> problem;
};

// Decides which workspace the program sees. It owns the one store container, the current
// workspace with its template and style stores and the list of workspaces offered; it restores
// the last workspace after sign-in and, at sign-out, removes the account's organization keys and
// organization records while keeping the personal library. Main thread only.
//
// Teams are off in this release: every switch to an organization workspace is refused, so every
// store it builds is a personal one.
class WorkspaceManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(penwick::Workspace currentWorkspace READ currentWorkspace WRITE setCurrentWorkspace
                   NOTIFY currentWorkspaceChanged BINDABLE bindableCurrentWorkspace)
    Q_PROPERTY(QList<penwick::Workspace> availableWorkspaces READ availableWorkspaces WRITE
                   setAvailableWorkspaces NOTIFY availableWorkspacesChanged BINDABLE
                       bindableAvailableWorkspaces)
    Q_PROPERTY(bool storeIsTemporary READ storeIsTemporary CONSTANT)

public:
    // Opens the store through `store` (see makeModelContainer), builds the personal stores and
    // seeds an empty library.
    WorkspaceManager(OpenedStore store, std::shared_ptr<WorkspaceStoreFactory> storeFactory,
                     UserDefaults& defaults, QObject* parent = nullptr);
    ~WorkspaceManager() override;

    // The fifteen record types of the store, in schema order.
    static const std::vector<const EntityDescription*>& persistentModelTypes();
    static Schema modelSchema();
    // $XDG_DATA_HOME/Penwick (the temporary folder when there is no data folder), created when
    // missing.
    static QString storeDirectory();
    static QString storeFilePath();
    // Opens the library file; when it cannot be opened, logs the fault and opens a temporary
    // store in memory instead, leaving the file untouched, and says why in `problem`.
    static OpenedStore makeModelContainer(const QString& path = storeFilePath());
    // Moves a damaged library file and its journal files aside, in the same folder, as
    // "penwick.store.damaged-<yyyyMMdd-HHmmss>" (a number added when that name is taken): it is
    // kept, never overwritten, and the next open starts a new library. The new path, or none
    // when the file could not be moved (then nothing was moved).
    static std::optional<QString> setAsideDamagedStore(const QString& path, const QDateTime& now);

    ModelContainer& container() const { return *m_container; }
    // True when the library file could not be opened and nothing of this run will be kept; the
    // main window warns the user with storeWarningMessage() for as long as it is open.
    bool storeIsTemporary() const { return m_storeIsTemporary; }
    static QString storeWarningMessage();

    Workspace currentWorkspace() const { return m_currentWorkspace.value(); }
    // A plain write, as the sign-in handler and the invitation flows reset to the personal
    // workspace before asking for a switch; it builds no stores.
    void setCurrentWorkspace(const Workspace& workspace) { m_currentWorkspace = workspace; }
    QBindable<Workspace> bindableCurrentWorkspace() { return &m_currentWorkspace; }
    QList<Workspace> availableWorkspaces() const { return m_availableWorkspaces.value(); }
    void setAvailableWorkspaces(const QList<Workspace>& workspaces) {
        m_availableWorkspaces = workspaces;
    }
    QBindable<QList<Workspace>> bindableAvailableWorkspaces() { return &m_availableWorkspaces; }
    std::shared_ptr<WorkspaceTemplateStore> currentStore() const { return m_currentStore; }
    // Null while no writing-styles store is provided.
    std::shared_ptr<WorkspaceStyleStore> currentStyleStore() const { return m_currentStyleStore; }

    // Dependencies, given by the composition root once the root view is shown. Every assignment
    // notifies through dependenciesChanged().
    void setAuthService(std::shared_ptr<CurrentUserSource> service);
    void setSyncService(std::shared_ptr<SyncServiceProtocol> service);
    void setEncryptionService(std::shared_ptr<EncryptionServiceProtocol> service);
    void setActivityTracker(std::shared_ptr<DailyActivityTracker> tracker);
    void setActivationTracker(std::shared_ptr<ActivationTracker> tracker);
    void setAnalyticsService(std::shared_ptr<AnalyticsService> service);
    void setMembershipListener(std::shared_ptr<ListenerRemovable> listener);
    std::shared_ptr<ListenerRemovable> membershipListener() const { return m_membershipListener; }

    // Switches to the workspace saved for the signed-in user, when it is among those offered.
    void restoreLastWorkspace();
    // Switches to `workspace` and builds its stores; organization workspaces are refused.
    void switchWorkspace(const Workspace& workspace);
    // Shows `workspace` (the team placeholder) without touching stores or preferences.
    void switchToPlaceholderWorkspace(const Workspace& workspace);
    // Removes the signed-out account's keys and organization records and returns to the personal
    // workspace. `outgoingUserId` is the account that signed out: by the time this runs the
    // authentication service has already forgotten it. Never fails.
    Task<void> handleSignOut(std::optional<QString> outgoingUserId);

Q_SIGNALS:
    void currentWorkspaceChanged();
    void availableWorkspacesChanged();
    void currentStoreChanged();
    void currentStyleStoreChanged();
    void dependenciesChanged();

private:
    std::optional<QString> signedInUserId() const;
    void setCurrentStore(std::shared_ptr<WorkspaceTemplateStore> store);
    void setCurrentStyleStore(std::shared_ptr<WorkspaceStyleStore> store);
    void buildStores();
    Task<void> deleteKeys(QString userId);
    void deleteSignedOutRecords();

    std::unique_ptr<ModelContainer> m_container;
    bool m_storeIsTemporary = false;
    std::shared_ptr<WorkspaceStoreFactory> m_storeFactory;
    UserDefaults& m_defaults;

    Q_OBJECT_BINDABLE_PROPERTY(WorkspaceManager, Workspace, m_currentWorkspace,
                               &WorkspaceManager::currentWorkspaceChanged)
    Q_OBJECT_BINDABLE_PROPERTY(WorkspaceManager, QList<Workspace>, m_availableWorkspaces,
                               &WorkspaceManager::availableWorkspacesChanged)
    std::shared_ptr<WorkspaceTemplateStore> m_currentStore;
    std::shared_ptr<WorkspaceStyleStore> m_currentStyleStore;

    std::shared_ptr<CurrentUserSource> m_authService;
    std::shared_ptr<SyncServiceProtocol> m_syncService;
    std::shared_ptr<EncryptionServiceProtocol> m_encryptionService;
    std::shared_ptr<DailyActivityTracker> m_activityTracker;
    std::shared_ptr<ActivationTracker> m_activationTracker;
    std::shared_ptr<AnalyticsService> m_analyticsService;
    std::shared_ptr<ListenerRemovable> m_membershipListener;
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::Workspace)
