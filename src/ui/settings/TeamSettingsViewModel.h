#pragma once

#include "model/ModelEnums.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class AuthService;
class Invitation;
class InviteService;
class OrganizationMember;
class OrganizationService;
class SyncService;
class WorkspaceManager;

// The form state of the Team tab's team management: creating an organization, inviting and
// removing members, revoking invitations, handing over ownership, deleting, leaving and renaming
// the organization, with the services those forms use. It has no operations of its own; the
// Team page watches `lastInviteDeepLink` to copy a new invitation link. Made with each Team page;
// main thread only. A write of the value a field holds notifies nobody.
class TeamSettingsViewModel final : public QObject {
    Q_OBJECT
public:
    using Member = std::shared_ptr<OrganizationMember>;
    using Invite = std::shared_ptr<Invitation>;

    struct Services {
        AuthService* authService = nullptr;
        WorkspaceManager* workspaceManager = nullptr;
        OrganizationService* organizationService = nullptr;
        InviteService* inviteService = nullptr;
        SyncService* syncService = nullptr;
    };

    explicit TeamSettingsViewModel(Services services, QObject* parent = nullptr);

    const Services& services() const { return m_services; }

#define PW_TEAM_FIELD(Type, name, setter, initial)                                                 \
public:                                                                                            \
    const Type& name() const {                                                                     \
        return m_##name;                                                                           \
    }                                                                                              \
    void setter(const Type& value) {                                                               \
        if (!(m_##name == value)) {                                                                \
            m_##name = value;                                                                      \
            Q_EMIT changed();                                                                      \
        }                                                                                          \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type m_##name = initial;

    PW_TEAM_FIELD(bool, showCreateOrgForm, setShowCreateOrgForm, false)
    PW_TEAM_FIELD(QString, orgName, setOrgName, {})
    PW_TEAM_FIELD(QString, orgSlug, setOrgSlug, {})
    PW_TEAM_FIELD(bool, slugManuallyEdited, setSlugManuallyEdited, false)
    PW_TEAM_FIELD(std::optional<QString>, slugError, setSlugError, {})
    PW_TEAM_FIELD(bool, isCreatingOrg, setIsCreatingOrg, false)
    PW_TEAM_FIELD(bool, isCheckingSlug, setIsCheckingSlug, false)
    PW_TEAM_FIELD(bool, showInviteForm, setShowInviteForm, false)
    PW_TEAM_FIELD(QString, inviteEmail, setInviteEmail, {})
    PW_TEAM_FIELD(MemberRole, inviteRole, setInviteRole, MemberRole::editor)
    PW_TEAM_FIELD(bool, isSendingInvite, setIsSendingInvite, false)
    PW_TEAM_FIELD(std::optional<QString>, inviteError, setInviteError, {})
    PW_TEAM_FIELD(std::optional<QString>, inviteSuccessMessage, setInviteSuccessMessage, {})
    PW_TEAM_FIELD(Member, confirmRemoveMember, setConfirmRemoveMember, nullptr)
    PW_TEAM_FIELD(bool, isRemovingMember, setIsRemovingMember, false)
    PW_TEAM_FIELD(std::vector<Member>, orgMembers, setOrgMembers, {})
    PW_TEAM_FIELD(std::vector<Invite>, pendingInvitations, setPendingInvitations, {})
    PW_TEAM_FIELD(Invite, confirmRevokeInvitation, setConfirmRevokeInvitation, nullptr)
    PW_TEAM_FIELD(bool, isRevokingInvitation, setIsRevokingInvitation, false)
    PW_TEAM_FIELD(Member, confirmTransferMember, setConfirmTransferMember, nullptr)
    PW_TEAM_FIELD(bool, isTransferringOwnership, setIsTransferringOwnership, false)
    PW_TEAM_FIELD(QString, transferPassword, setTransferPassword, {})
    PW_TEAM_FIELD(std::optional<QString>, transferAuthError, setTransferAuthError, {})
    PW_TEAM_FIELD(bool, showDeleteOrgConfirm, setShowDeleteOrgConfirm, false)
    PW_TEAM_FIELD(QString, deleteOrgConfirmText, setDeleteOrgConfirmText, {})
    PW_TEAM_FIELD(QString, deleteOrgPassword, setDeleteOrgPassword, {})
    PW_TEAM_FIELD(std::optional<QString>, deleteOrgAuthError, setDeleteOrgAuthError, {})
    PW_TEAM_FIELD(bool, isDeletingOrg, setIsDeletingOrg, false)
    PW_TEAM_FIELD(bool, showLeaveOrgConfirm, setShowLeaveOrgConfirm, false)
    PW_TEAM_FIELD(bool, isLeavingOrg, setIsLeavingOrg, false)
    PW_TEAM_FIELD(std::optional<QString>, teamErrorMessage, setTeamErrorMessage, {})
    PW_TEAM_FIELD(bool, isLoadingTeamData, setIsLoadingTeamData, true)
    PW_TEAM_FIELD(bool, isEditingOrgName, setIsEditingOrgName, false)
    PW_TEAM_FIELD(QString, editOrgName, setEditOrgName, {})
    PW_TEAM_FIELD(bool, isSavingOrgName, setIsSavingOrgName, false)
    PW_TEAM_FIELD(std::optional<QString>, orgNameError, setOrgNameError, {})
#undef PW_TEAM_FIELD

public:
    // The latest invitation link waiting to be copied to the clipboard.
    const std::optional<QString>& lastInviteDeepLink() const {
        return m_lastInviteDeepLink;
    }
    void setLastInviteDeepLink(const std::optional<QString>& link);

Q_SIGNALS:
    void changed();
    void lastInviteDeepLinkChanged();

private:
    Services m_services;
    std::optional<QString> m_lastInviteDeepLink;
};

} // namespace penwick
