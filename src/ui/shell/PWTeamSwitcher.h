#pragma once

#include "kit/PWSwitcher.h"
#include "model/Workspace.h"

#include <QWidget>

namespace penwick {

class TeamSwitcherViewModel;

// The workspace chooser: the kit's switcher as a column, one row per displayed workspace, the
// current one on the sliding dark capsule. Built again from its view-model whenever the
// workspaces or the current one change.
class PWTeamSwitcher final : public QWidget {
    Q_OBJECT
public:
    explicit PWTeamSwitcher(TeamSwitcherViewModel& model, QWidget* parent = nullptr);

    // The rows as they stand now.
    QList<PWControl*> rows() const;
    PWSwitcher<Workspace>* switcher() const { return m_switcher; }

private:
    void rebuild();

    TeamSwitcherViewModel& m_model;
    PWSwitcher<Workspace>* m_switcher = nullptr;
};

} // namespace penwick
