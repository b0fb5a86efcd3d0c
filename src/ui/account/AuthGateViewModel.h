#pragma once

#include "accounts/AuthTypes.h"
#include "foundation/Scheduler.h"
#include "organizations/AcceptInvitationViewModel.h"
#include "organizations/InviteService.h"

#include <QObject>
#include <QPointer>
#include <QProperty>

#include <memory>
#include <optional>

namespace penwick {

class AuthService;
class WorkspaceManager;

// What the authentication gate shows: one screen for the authentication state, the failure face
// of a loading state that does not settle, and the invitation laid over the signed-in content
// while a link is pending. Main thread; an equal write notifies nobody.
//
// The loading wait starts afresh every time the state becomes loading, so a later return to
// loading never shows the failure face at once. Its face (the spinner and "Loading...") shows
// only once the wait has lasted kLoadingFaceDelay: a stored session that settles at once, as a
// start usually does, goes straight to its screen with nothing flashed before it. A pending
// invitation link belongs to the person who opened it: signing out of a signed-in state drops it,
// so it never opens for whoever signs in next; a link that arrives while nobody is signed in waits
// for the sign-in.
class AuthGateViewModel : public QObject {
    Q_OBJECT
public:
    enum class Screen { loading, signIn, emailVerification, onboarding, main };
    Q_ENUM(Screen)

private:
    Q_PROPERTY(penwick::AuthGateViewModel::Screen screen READ screen NOTIFY screenChanged BINDABLE
                   bindableScreen)
    Q_PROPERTY(bool loadingTimedOut READ loadingTimedOut NOTIFY loadingTimedOutChanged BINDABLE
                   bindableLoadingTimedOut)
    Q_PROPERTY(bool loadingFaceShown READ loadingFaceShown NOTIFY loadingFaceShownChanged BINDABLE
                   bindableLoadingFaceShown)

public:
    static constexpr double kLoadingTimeoutSeconds = 15;
    static constexpr Duration kLoadingFaceDelay = std::chrono::milliseconds(400);

    AuthGateViewModel(AuthService& auth, WorkspaceManager& workspaces, InviteService& invites,
                      Scheduler& scheduler, QObject* parent = nullptr);
    ~AuthGateViewModel() override;

    Screen screen() const { return m_screen; }
    QBindable<Screen> bindableScreen() const { return &m_screen; }
    bool loadingTimedOut() const { return m_loadingTimedOut; }
    QBindable<bool> bindableLoadingTimedOut() const { return &m_loadingTimedOut; }
    // Whether the loading screen shows its face yet (always once it has timed out).
    bool loadingFaceShown() const { return m_loadingFaceShown; }
    QBindable<bool> bindableLoadingFaceShown() const { return &m_loadingFaceShown; }

    const std::optional<InviteLinkParams>& pendingInvite() const { return m_pendingInvite; }
    // Replaces any link still pending. An open invitation screen of another link gives way to one
    // for the new link, unless it is accepting: the new link then opens once it is dismissed.
    void setPendingInvite(std::optional<InviteLinkParams> link);
    // The invitation screen's model while it is shown over the signed-in content, else null.
    AcceptInvitationViewModel* invitation() const { return m_invitation.data(); }
    // The invitation screen's dismiss action: forgets the screen's link and closes the screen (a
    // link opened while it was accepting shows next).
    void dismissInvitation();

    // The failure face's Retry: waits the full time again, its face shown at once.
    void retry();

    static Screen screenFor(AuthState state);

Q_SIGNALS:
    void screenChanged();
    void loadingTimedOutChanged();
    void loadingFaceShownChanged();
    // The invitation screen opened or closed (invitation() tells which).
    void invitationChanged();

private:
    void onAuthStateChanged();
    void startLoadingWait();
    void stopLoadingWait();
    void updateInvitation();
    void closeInvitation();

    AuthService& m_auth;
    WorkspaceManager& m_workspaces;
    InviteService& m_invites;
    Scheduler& m_scheduler;
    AuthState m_lastState;
    std::optional<TimerId> m_loadingTimer;
    std::optional<TimerId> m_loadingFaceTimer;
    std::optional<InviteLinkParams> m_pendingInvite;
    // The link the open invitation screen was made for.
    std::optional<InviteLinkParams> m_shownInvite;
    // A child of this model, so one whose deletion is still deferred goes with it.
    QPointer<AcceptInvitationViewModel> m_invitation;
    QPropertyNotifier m_stateNotifier;

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AuthGateViewModel, Screen, m_screen, Screen::loading,
                                         &AuthGateViewModel::screenChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AuthGateViewModel, bool, m_loadingTimedOut, false,
                                         &AuthGateViewModel::loadingTimedOutChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AuthGateViewModel, bool, m_loadingFaceShown, false,
                                         &AuthGateViewModel::loadingFaceShownChanged)
};

} // namespace penwick
