#pragma once

#include "platform/store/FetchDescriptor.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace penwick {

// Records of one workspace: those whose orgId is the organization's, or, for the personal
// workspace (none), those without one.
inline Predicate embeddingWorkspaceScope(const std::optional<QString>& orgId) {
    return Predicate::equal(QStringLiteral("orgId"), orgId ? QVariant(*orgId) : QVariant());
}

// Two organization ids are the same workspace: none equals only none.
inline bool sameWorkspace(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a == b;
}

} // namespace penwick
