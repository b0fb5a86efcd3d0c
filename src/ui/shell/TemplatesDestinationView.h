#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace penwick {

class WorkspaceManager;

// The templates destination until the template library screen lands (its wiring point): the
// current workspace's collections as read-only pills with their template counts, kept in step
// with the store.
class TemplatesDestinationView final : public QWidget {
    Q_OBJECT
public:
    explicit TemplatesDestinationView(WorkspaceManager& workspaces, QWidget* parent = nullptr);

    // The collection names shown, in order.
    QStringList shownCollections() const;

private:
    void rebuild();
    void followCurrentStore();

    WorkspaceManager& m_workspaces;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_summary = nullptr;
    QMetaObject::Connection m_storeConnection;
    QStringList m_shown;
};

} // namespace penwick
