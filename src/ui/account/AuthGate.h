#pragma once

#include "organizations/InviteService.h"
#include "ui/account/AuthGateViewModel.h"
#include "ui/account/EmailVerificationViewModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedWidget;

namespace penwick {

class AnalyticsService;
class AuthService;
class AuthViewModel;
class Clock;
class KeyRecoveryService;
class OrganizationService;
class SyncService;
class UserDefaults;

// The content of the main window before and around the signed-in content: a loading screen while
// the authentication state settles (with "Unable to connect" and Retry after 15 seconds), then the
// sign-in, e-mail verification or onboarding screen, or the signed-in content the shell gives it;
// over that content the invitation screen while a link is pending, and the key-recovery screen
// when the shell asks for it. Each screen and its model are made anew when its state is entered.
class AuthGate final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        AuthService& auth;
        WorkspaceManager& workspaces;
        OrganizationService& organizations;
        InviteService& invites;
        KeyRecoveryService& keyRecovery;
        // Retries failed decryptions after a key recovery; none skips that.
        SyncService* sync = nullptr;
        Scheduler& scheduler;
        const Clock& clock;
        UserDefaults& defaults;
        // Receives the screen names of the account screens; none sends nothing.
        AnalyticsService* analytics = nullptr;
    };

    explicit AuthGate(Dependencies dependencies, QWidget* parent = nullptr);
    ~AuthGate() override;

    using ContentFactory = std::function<QWidget*(QWidget* parent)>;

    // The signed-in content, shown while the state is authenticated. The gate takes it over.
    void setMainContent(QWidget* content);
    // Or content built anew for each sign-in: made when the authenticated state is entered and
    // deleted when it is left, so its state lives as long as the sign-in.
    void setContentFactory(ContentFactory makeContent);
    QWidget* mainContent() const { return m_mainContent; }
    // An invitation link the system opened; replaces any link still pending.
    void openInvitation(const InviteLinkParams& link);
    // Lays the key-recovery screen over the signed-in content until it dismisses itself.
    void showKeyRecovery();

    AuthGateViewModel& model() { return m_model; }
    // The screen shown now (loading, sign-in, verification, onboarding or the main content).
    QWidget* currentScreen() const;
    QWidget* invitationScreen() const { return m_invitationView; }
    QWidget* keyRecoveryScreen() const { return m_keyRecoveryView; }
    // Whether the invitation or the key-recovery screen lies over the signed-in content. One
    // overlay at a time: while one does, the commands that would open another overlay of the
    // content (hidden under it) are off.
    bool isContentCovered() const { return m_covered; }

Q_SIGNALS:
    // The signed-in content is shown (true) or replaced by an account screen (false).
    void mainContentShownChanged(bool shown);
    void contentCoveredChanged(bool covered);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showScreen();
    // Puts the keyboard on the first control of `screen`, unless it is already on a control that
    // shows.
    void focusFirstControl(QWidget& screen);
    void updateInvitation();
    void updateCovered();
    QWidget* buildLoading();
    void refreshLoading();
    // The loading page's spinner and text, and its failure face: built when first shown.
    void buildLoadingFace();

    Dependencies m_deps;
    VerificationMailLedger m_mailLedger;
    AuthGateViewModel m_model;
    QStackedWidget* m_screens = nullptr;
    QWidget* m_loading = nullptr;
    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_mainContent;
    ContentFactory m_makeContent;
    QPointer<QWidget> m_invitationView;
    QPointer<QWidget> m_keyRecoveryView;
    bool m_mainShown = false;
    bool m_loadingFaceBuilt = false;
    bool m_covered = false;
};

} // namespace penwick
