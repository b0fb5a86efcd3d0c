#include "ui/shell/TeamSwitcherViewModel.h"

#include "model/WorkspaceManager.h"

namespace penwick {

namespace {
bool isPlaceholder(const Workspace& workspace) {
    return workspace.id == Workspace::teamPlaceholder().id;
}
} // namespace

TeamSwitcherViewModel::TeamSwitcherViewModel(WorkspaceManager& manager, QObject* parent)
    : QObject(parent), m_manager(manager) {
    connect(&manager, &WorkspaceManager::availableWorkspacesChanged, this,
            &TeamSwitcherViewModel::changed);
    connect(&manager, &WorkspaceManager::currentWorkspaceChanged, this,
            &TeamSwitcherViewModel::changed);
}

QList<Workspace> TeamSwitcherViewModel::displayedWorkspaces() const {
    QList<Workspace> shown = m_manager.availableWorkspaces();
    if (std::none_of(shown.begin(), shown.end(), isPlaceholder)) {
        shown.append(Workspace::teamPlaceholder());
    }
    return shown;
}

int TeamSwitcherViewModel::selectedIndex() const {
    return int(displayedWorkspaces().indexOf(m_manager.currentWorkspace()));
}

QString TeamSwitcherViewModel::identifier(const Workspace& workspace) {
    return QStringLiteral("sidebar_teamSwitcher_") + workspace.id;
}

QString TeamSwitcherViewModel::iconName(const Workspace& workspace) {
    return workspace.type.isOrganization() && !isPlaceholder(workspace)
               ? QStringLiteral("Icons/users")
               : QStringLiteral("Icons/user");
}

QString TeamSwitcherViewModel::accessibilityLabel(const Workspace& workspace) {
    return QStringLiteral("%1, %2 workspace")
        .arg(workspace.name,
             workspace.type.isPersonal() ? QStringLiteral("personal") : QStringLiteral("team"));
}

void TeamSwitcherViewModel::select(const Workspace& workspace) {
    if (isPlaceholder(workspace)) {
        m_manager.switchToPlaceholderWorkspace(workspace);
    } else {
        m_manager.switchWorkspace(workspace);
    }
}

} // namespace penwick
