#pragma once

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "support/LogCapture.h"
#include "templates/TemplatesAssembly.h"

#include <gtest/gtest.h>

namespace penwick::test {

// A workspace manager over an in-memory library seeded by the template library's own store.
class ShellFixture : public ::testing::Test {
protected:
    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    TemplatesAssembly templates{scheduler, defaults, notifications};
    WorkspaceManager manager{{std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                               ModelConfiguration::inMemory()),
                              false},
                             templates.storeFactory(),
                             defaults};

    static Workspace organization(const QString& orgId) {
        Workspace workspace;
        workspace.id = orgId;
        workspace.type = Workspace::WorkspaceType::organization(orgId);
        workspace.name = QStringLiteral("Acme");
        workspace.iconName = QStringLiteral("person.2");
        workspace.accentColor = QColor(0x00, 0x7A, 0xFF);
        return workspace;
    }
};

} // namespace penwick::test
