#include "model/Workspace.h"

#include "palette/ThemeColors.h"

namespace penwick {

const Workspace& Workspace::personal() {
    static const Workspace value{QStringLiteral("personal"), WorkspaceType::personal(),
                                 QStringLiteral("Personal"), QStringLiteral("person"),
                                 colorFromHex(u"475569")};
    return value;
}

const Workspace& Workspace::teamPlaceholder() {
    static const Workspace value{QStringLiteral("team-placeholder"), WorkspaceType::personal(),
                                 QStringLiteral("Team"), QStringLiteral("person.2"),
                                 colorFromHex(u"007AFF")};
    return value;
}

std::array<QColor, 3> Workspace::gradientColors() const {
    if (id == QLatin1String("team-placeholder") || type.isOrganization()) {
        return {colorFromHex(u"F2F7FF"), colorFromHex(u"E8EDF4"), colorFromHex(u"EDF2F9")};
    }
    return {colorFromHex(u"F1F5F9"), colorFromHex(u"EDF1F7"), colorFromHex(u"F0F3F8")};
}

size_t qHash(const Workspace::WorkspaceType& type, size_t seed) {
    return type.orgId() ? qHashMulti(seed, 1, *type.orgId()) : qHashMulti(seed, 0);
}

size_t qHash(const Workspace& workspace, size_t seed) {
    return qHashMulti(seed, workspace.id, workspace.type, workspace.name, workspace.iconName,
                      workspace.accentColor.rgba64().toArgb32());
}

} // namespace penwick
