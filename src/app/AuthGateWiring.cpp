#include "app/AuthGateWiring.h"

#include "accounts/AuthService.h"
#include "accounts/SyncService.h"
#include "app/AppServices.h"
#include "app/PenwickApp.h"
#include "model/WorkspaceManager.h"
#include "organizations/InviteService.h"
#include "organizations/KeyRecoveryService.h"
#include "organizations/OrganizationService.h"
#include "ui/account/AccountWidgets.h"
#include "ui/account/AuthGate.h"

#include <QPointer>
#include <QStandardPaths>

#include <utility>

namespace penwick {

AuthGate* makeAuthGate(AppServices& services) {
    account::Card::keepShadowsIn(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                 QStringLiteral("/card-shadow"));
    const OrganizationsAssembly& organizations = services.auth.organizations;
    return new AuthGate(
        {*services.auth.accounts.auth, *services.workspace.manager, *organizations.organizations,
         *organizations.invites, *organizations.keyRecovery, services.auth.accounts.sync.get(),
         services.environment.mainThread, services.environment.clock, services.environment.defaults,
         services.analytics.telemetry.analytics.get()});
}

void forwardInvitations(PenwickApp& app, AuthGate& gate, Scheduler& mainThread, QObject* context) {
    auto posted = std::make_shared<bool>(false);
    QObject::connect(
        &app, &PenwickApp::pendingInviteChanged, context,
        [app = QPointer<PenwickApp>(&app), gate = QPointer<AuthGate>(&gate), &mainThread, posted] {
            if (!app->pendingInvite() || std::exchange(*posted, true))
                return;
            mainThread.post([app, gate, posted] {
                *posted = false;
                if (!app || !gate)
                    return;
                if (const InviteLinkParams* invite = app->pendingInvite()) {
                    const InviteLinkParams link = *invite;
                    app->clearPendingInvite();
                    gate->openInvitation(link);
                }
            });
        });
}

void showGateWhenItShowsSomething(AuthGate& gate) {
    const AuthGateViewModel& model = gate.model();
    gate.setVisible(model.screen() != AuthGateViewModel::Screen::loading ||
                    model.loadingFaceShown());
}

} // namespace penwick
