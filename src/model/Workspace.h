#pragma once

#include <QColor>
#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace penwick {

// A workspace the program can show: the personal one or an organization's. Values are never
// stored; of the current workspace only its organization id is remembered.
struct Workspace {
    class WorkspaceType {
    public:
        static WorkspaceType personal() { return WorkspaceType(); }
        static WorkspaceType organization(QString orgId) { return WorkspaceType(std::move(orgId)); }

        bool isPersonal() const { return !m_orgId.has_value(); }
        bool isOrganization() const { return m_orgId.has_value(); }
        // The organization's id; none for the personal type.
        const std::optional<QString>& orgId() const { return m_orgId; }

        friend bool operator==(const WorkspaceType&, const WorkspaceType&) = default;

    private:
        WorkspaceType() = default;
        explicit WorkspaceType(QString orgId) : m_orgId(std::move(orgId)) {}
        std::optional<QString> m_orgId;
    };

    QString id;
    WorkspaceType type = WorkspaceType::personal();
    QString name;
    QString iconName;
    QColor accentColor;

    static const Workspace& personal();
    // Stands for a team workspace that does not exist yet; it is of the personal type.
    static const Workspace& teamPlaceholder();

    // The three stops of the main window's background gradient.
    std::array<QColor, 3> gradientColors() const;

    friend bool operator==(const Workspace&, const Workspace&) = default;
};

size_t qHash(const Workspace::WorkspaceType& type, size_t seed = 0);
size_t qHash(const Workspace& workspace, size_t seed = 0);

} // namespace penwick
