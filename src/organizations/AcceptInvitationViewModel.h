#pragma once

#include "foundation/Task.h"
#include "model/ModelEnums.h"

#include <QDateTime>
#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>

namespace penwick {

class AuthService;
class InviteService;
class WorkspaceManager;

// The state behind the invitation sheet: loads the invitation when the sheet first shows and
// accepts it when the user confirms. Main thread; `state` is observable and an equal write
// notifies nobody. After an acceptance the user stays in the personal workspace.
class AcceptInvitationViewModel : public QObject {
    Q_OBJECT
public:
    // What the sheet shows.
    struct InviteState {
        enum class Kind {
            loading,
            ready,         // orgName, inviterName, role, memberCount
            alreadyMember, // orgName, role, joinedAt
            accepting,     // also after a successful acceptance, while the sheet closes
            expired,
            error, // message, shown as it is
            // The user joined, but the organization's key could not be stored on this device;
            // the sheet stays up with `message`, asking the user to recover the key.
            keyRecoveryNeeded,
        };
        Kind kind = Kind::loading;
        QString orgName;
        QString inviterName;
        MemberRole role = MemberRole::viewer;
        qint64 memberCount = 0;
        QDateTime joinedAt;
        QString message;

        static InviteState error(QString message);
        friend bool operator==(const InviteState&, const InviteState&) = default;
    };

private:
    Q_PROPERTY(penwick::AcceptInvitationViewModel::InviteState state READ state NOTIFY stateChanged
                   BINDABLE bindableState)

public:
    static QString notSignedInMessage() {
        return QStringLiteral("You must be signed in to accept an invitation.");
    }
    static QString keyRecoveryMessage() {
        return QStringLiteral("You have joined the organization, but its encryption key could not "
                              "be saved on this device. Recover the key to see its content.");
    }

    // The services outlive the model.
    AcceptInvitationViewModel(QString orgId, QString inviteId, QString token,
                              InviteService& inviteService, AuthService& authService,
                              WorkspaceManager& workspaceManager, QObject* parent = nullptr);

    const InviteState& state() const { return m_state.value(); }
    QBindable<InviteState> bindableState() const { return &m_state; }
    const QString& orgId() const { return m_orgId; }
    const QString& inviteId() const { return m_inviteId; }

    Task<void> load();
    // The link could not be used (incomplete, malformed): load() shows `problem` as the error
    // and asks nothing of the database.
    void setLinkProblem(QString problem) { m_linkProblem = std::move(problem); }
    // Runs `onAccepted` (the sheet's dismiss action) only after a successful acceptance that
    // stored the key; without the key the state becomes keyRecoveryNeeded instead. Never
    // throws; may be called again after an error.
    Task<void> accept(std::function<void()> onAccepted);

Q_SIGNALS:
    void stateChanged();

private:
    qint64 keyVersionOfNewOrganization() const;
    void returnToPersonalWorkspace();

    const QString m_orgId;
    const QString m_inviteId;
    const QString m_token;
    QString m_linkProblem;
    InviteService& m_inviteService;
    AuthService& m_authService;
    WorkspaceManager& m_workspaceManager;

    Q_OBJECT_BINDABLE_PROPERTY(AcceptInvitationViewModel, InviteState, m_state,
                               &AcceptInvitationViewModel::stateChanged)
};

} // namespace penwick
