#include "ui/account/AuthGateViewModel.h"

#include "accounts/AuthService.h"
#include "organizations/AcceptInvitationViewModel.h"

namespace penwick {

namespace {
bool isSignedIn(AuthState state) {
    return state == AuthState::authenticated || state == AuthState::emailVerification ||
           state == AuthState::onboarding;
}
} // namespace

AuthGateViewModel::AuthGateViewModel(AuthService& auth, WorkspaceManager& workspaces,
                                     InviteService& invites, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_auth(auth), m_workspaces(workspaces), m_invites(invites),
      m_scheduler(scheduler), m_lastState(auth.authState()) {
    m_screen = screenFor(m_lastState);
    if (m_lastState == AuthState::loading) {
        startLoadingWait();
    }
    m_stateNotifier = m_auth.bindableAuthState().addNotifier([this] { onAuthStateChanged(); });
}

AuthGateViewModel::~AuthGateViewModel() {
    stopLoadingWait();
}

AuthGateViewModel::Screen AuthGateViewModel::screenFor(AuthState state) {
    switch (state) {
    case AuthState::loading:
        return Screen::loading;
    case AuthState::unauthenticated:
        return Screen::signIn;
    case AuthState::emailVerification:
        return Screen::emailVerification;
    case AuthState::onboarding:
        return Screen::onboarding;
    case AuthState::authenticated:
        break;
    }
    return Screen::main;
}

void AuthGateViewModel::onAuthStateChanged() {
    const AuthState state = m_auth.authState();
    const AuthState previous = std::exchange(m_lastState, state);
    if (state == previous) {
        return;
    }
    if (state == AuthState::loading) {
        // Every return to loading waits the full time before it calls the connection failed.
        m_loadingTimedOut = false;
        startLoadingWait();
    } else {
        stopLoadingWait();
    }
    if (state == AuthState::unauthenticated && isSignedIn(previous)) {
        m_pendingInvite.reset();
    }
    m_screen = screenFor(state);
    updateInvitation();
}

void AuthGateViewModel::startLoadingWait() {
    stopLoadingWait();
    m_loadingFaceShown = false;
    const QPointer<AuthGateViewModel> self(this);
    m_loadingFaceTimer = m_scheduler.postAfter(kLoadingFaceDelay, [self] {
        if (!self) {
            return;
        }
        self->m_loadingFaceTimer.reset();
        self->m_loadingFaceShown = true;
    });
    m_loadingTimer = m_scheduler.postAfter(seconds(kLoadingTimeoutSeconds), [self] {
        if (!self) {
            return;
        }
        self->m_loadingTimer.reset();
        if (self->m_auth.authState() == AuthState::loading) {
            self->m_loadingTimedOut = true;
            self->m_loadingFaceShown = true;
        }
    });
}

void AuthGateViewModel::stopLoadingWait() {
    for (std::optional<TimerId>* timer : {&m_loadingTimer, &m_loadingFaceTimer}) {
        if (*timer) {
            m_scheduler.cancel(**timer);
            timer->reset();
        }
    }
}

void AuthGateViewModel::retry() {
    m_loadingTimedOut = false;
    if (m_auth.authState() == AuthState::loading) {
        startLoadingWait();
        // The user asked: the wait shows at once.
        m_loadingFaceShown = true;
    }
}

void AuthGateViewModel::setPendingInvite(std::optional<InviteLinkParams> link) {
    m_pendingInvite = std::move(link);
    updateInvitation();
}

void AuthGateViewModel::dismissInvitation() {
    // A link that came while the screen was busy accepting opens next; the screen's own goes.
    if (m_pendingInvite && m_pendingInvite == m_shownInvite) {
        m_pendingInvite.reset();
    }
    closeInvitation();
    updateInvitation();
}

void AuthGateViewModel::closeInvitation() {
    m_shownInvite.reset();
    if (m_invitation) {
        // A running acceptance may still hold the model: it goes once control is back in the
        // event loop, and its QPointer guards see that.
        std::exchange(m_invitation, nullptr)->deleteLater();
        Q_EMIT invitationChanged();
    }
}

void AuthGateViewModel::updateInvitation() {
    const bool shown = m_pendingInvite && m_auth.authState() == AuthState::authenticated;
    if (!shown) {
        closeInvitation();
        return;
    }
    if (m_invitation) {
        // The screen shows the link last opened; one that is accepting finishes first.
        if (m_shownInvite == m_pendingInvite ||
            m_invitation->state().kind == AcceptInvitationViewModel::InviteState::Kind::accepting) {
            return;
        }
        std::exchange(m_invitation, nullptr)->deleteLater();
    }
    m_shownInvite = m_pendingInvite;
    m_invitation = new AcceptInvitationViewModel(m_pendingInvite->orgId, m_pendingInvite->inviteId,
                                                 m_pendingInvite->token, m_invites, m_auth,
                                                 m_workspaces, this);
    m_invitation->setLinkProblem(m_pendingInvite->problem);
    Q_EMIT invitationChanged();
}

} // namespace penwick
