#include "organizations/AcceptInvitationViewModel.h"

#include "accounts/AuthService.h"
#include "logging/Log.h"
#include "model/Organization.h"
#include "model/UserProfile.h"
#include "model/WorkspaceManager.h"
#include "organizations/InviteService.h"
#include "platform/store/ModelContext.h"

#include <QPointer>

namespace penwick {

namespace {
constexpr auto kCategory = Log::Category::invite;
} // namespace

AcceptInvitationViewModel::InviteState
AcceptInvitationViewModel::InviteState::error(QString message) {
    InviteState state;
    state.kind = Kind::error;
    state.message = std::move(message);
    return state;
}

AcceptInvitationViewModel::AcceptInvitationViewModel(QString orgId, QString inviteId, QString token,
                                                     InviteService& inviteService,
                                                     AuthService& authService,
                                                     WorkspaceManager& workspaceManager,
                                                     QObject* parent)
    : QObject(parent), m_orgId(std::move(orgId)), m_inviteId(std::move(inviteId)),
      m_token(std::move(token)), m_inviteService(inviteService), m_authService(authService),
      m_workspaceManager(workspaceManager) {}

Task<void> AcceptInvitationViewModel::load() {
    const QPointer<AcceptInvitationViewModel> self(this);
    if (!m_linkProblem.isEmpty()) {
        m_state = InviteState::error(m_linkProblem);
        co_return;
    }
    Log::info(kCategory, QStringLiteral("Loading invitation view"),
              {{QStringLiteral("orgId"), m_orgId}, {QStringLiteral("inviteId"), m_inviteId}});
    const InviteLoadResult result = co_await m_inviteService.loadInviteDetails(
        m_orgId, m_inviteId, m_token, m_authService.currentUserId());
    if (!self) {
        co_return; // the sheet went while the invitation loaded
    }
    InviteState next;
    switch (result.kind) {
    case InviteLoadResult::Kind::ready:
        Log::debug(kCategory, QStringLiteral("Invite ready to accept"),
                   {{QStringLiteral("role"), rawValue(result.details.role)}});
        next.kind = InviteState::Kind::ready;
        next.orgName = result.details.orgName;
        next.inviterName = result.details.inviterName;
        next.role = result.details.role;
        next.memberCount = result.details.memberCount;
        break;
    case InviteLoadResult::Kind::alreadyMember:
        Log::info(kCategory, QStringLiteral("User already a member"),
                  {{QStringLiteral("role"), rawValue(result.role)}});
        next.kind = InviteState::Kind::alreadyMember;
        next.orgName = result.orgName;
        next.role = result.role;
        next.joinedAt = result.joinedAt;
        break;
    case InviteLoadResult::Kind::error:
        Log::error(kCategory, QStringLiteral("Invite load error"),
                   {{QStringLiteral("inviteId"), m_inviteId},
                    {QStringLiteral("message"), result.message}});
        next = InviteState::error(result.message);
        break;
    case InviteLoadResult::Kind::expired:
        Log::info(kCategory, QStringLiteral("Invite expired"),
                  {{QStringLiteral("inviteId"), m_inviteId}});
        next.kind = InviteState::Kind::expired;
        break;
    }
    m_state = next;
}

Task<void> AcceptInvitationViewModel::accept(std::function<void()> onAccepted) {
    const QPointer<AcceptInvitationViewModel> self(this);
    InviteState accepting;
    accepting.kind = InviteState::Kind::accepting;
    m_state = accepting;
    const Log::Metadata ids{{QStringLiteral("orgId"), m_orgId},
                            {QStringLiteral("inviteId"), m_inviteId}};
    Log::info(kCategory, QStringLiteral("User accepting invitation"), ids);

    const AuthUserPtr user = m_authService.currentUser();
    const std::shared_ptr<UserProfile> profile = m_authService.userProfile();
    if (!user || !profile) {
        Log::warning(kCategory, QStringLiteral("Accept invite aborted — user not signed in"));
        m_state = InviteState::error(notSignedInMessage());
        co_return;
    }
    const QString orgId = m_orgId;
    InviteAcceptance acceptance;
    std::optional<LogError> failure;
    QString failureMessage;
    try {
        acceptance = co_await m_inviteService.acceptInvitation(
            m_orgId, m_inviteId, m_token, user->uid(), profile->displayName(), profile->email(),
            m_workspaceManager.container().mainContext());
    } catch (const std::exception& error) {
        failure = LogError(error);
        failureMessage = InvitationMessages::acceptFailed(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        Log::error(kCategory, QStringLiteral("Failed to accept invitation"), *failure,
                   {{QStringLiteral("orgId"), m_orgId},
                    {QStringLiteral("inviteId"), m_inviteId},
                    {QStringLiteral("error"), failure->description()}});
        m_state = InviteState::error(failureMessage);
        co_return;
    }

    if (acceptance.keyStored) {
        // The backup of the key the device just received, under the session's password.
        co_await m_authService.createInitialKeyBackup(orgId, keyVersionOfNewOrganization());
        if (!self) {
            co_return;
        }
    } else {
        Log::warning(kCategory,
                     QStringLiteral("Invitation accepted without the org key — asking for "
                                    "recovery"),
                     {{QStringLiteral("orgId"), orgId}});
    }
    returnToPersonalWorkspace();
    if (!acceptance.keyStored) {
        InviteState recover;
        recover.kind = InviteState::Kind::keyRecoveryNeeded;
        recover.message = keyRecoveryMessage();
        m_state = recover;
        co_return;
    }
    if (onAccepted) {
        onAccepted();
    }
}

qint64 AcceptInvitationViewModel::keyVersionOfNewOrganization() const {
    try {
        const auto found = m_workspaceManager.container().mainContext().fetch<Organization>(
            FetchDescriptor().where(Predicate::equal(QStringLiteral("firestoreId"), m_orgId)));
        if (!found.empty()) {
            return found.front()->encryptionKeyVersion();
        }
    } catch (const std::exception&) {
        // Falls back to the first version, as a new organization has.
    }
    return 1;
}

void AcceptInvitationViewModel::returnToPersonalWorkspace() {
    m_workspaceManager.setAvailableWorkspaces({Workspace::personal()});
    if (m_workspaceManager.currentWorkspace() != Workspace::personal()) {
        // A switch, not a plain write, so the stores follow the workspace.
        m_workspaceManager.switchWorkspace(Workspace::personal());
    }
}

} // namespace penwick
