#pragma once

#include "model/Workspace.h"

#include <QList>
#include <QObject>

namespace penwick {

class WorkspaceManager;

// The workspace chooser at the top of the sidebar: the workspaces offered, with the team
// placeholder appended when the manager does not offer it, and the current one selected. It keeps
// no state of its own: every read asks the workspace manager, and a click asks the manager to
// switch (the manager refuses organization workspaces while teams are off). Main thread only.
class TeamSwitcherViewModel final : public QObject {
    Q_OBJECT
public:
    explicit TeamSwitcherViewModel(WorkspaceManager& manager, QObject* parent = nullptr);

    QList<Workspace> displayedWorkspaces() const;
    // The row equal to the current workspace, or -1 when none is.
    int selectedIndex() const;

    // "sidebar_teamSwitcher_" followed by the workspace id.
    static QString identifier(const Workspace& workspace);
    // "Icons/users" for an organization (not the placeholder), else "Icons/user".
    static QString iconName(const Workspace& workspace);
    // "<name>, personal workspace" or "<name>, team workspace", by the workspace's type.
    static QString accessibilityLabel(const Workspace& workspace);

public Q_SLOTS:
    void select(const penwick::Workspace& workspace);

Q_SIGNALS:
    // The offered workspaces or the current one changed.
    void changed();

private:
    WorkspaceManager& m_manager;
};

} // namespace penwick
