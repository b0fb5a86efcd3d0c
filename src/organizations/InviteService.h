#pragma once

#include "foundation/Error.h"
#include "foundation/Task.h"
#include "model/ModelEnums.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace penwick {

class AuditLogServiceProtocol;
class Clock;
class EncryptionService;
class FirestoreServiceProtocol;
class ModelContext;

class InviteError : public Error {
public:
    enum Kind {
        invalidInvite = 1,
        inviteExpired,
        inviteAlreadyAccepted,
        inviteRevoked,
        orgKeyWrappingFailed,
        emailMismatch,
        invalidInput,
        // Belongs to the creation of invitations, which happens outside this program.
        tokenGenerationFailed,
        alreadyMember,
    };
    explicit InviteError(Kind kind);
    Kind kind() const { return static_cast<Kind>(code()); }
};

// What the invitation sheet says when an invitation cannot be loaded or accepted: the
// invitation's own refusals as they stand, everything else in words the user knows, never the
// database's or the key store's. The error itself goes to the log.
namespace InvitationMessages {
QString incompleteLink();
// A link whose parts cannot be an invitation's (not well formed, an identifier no invitation has).
QString invalidLink();
QString loadFailed(const std::exception& error);
QString acceptFailed(const std::exception& error);
} // namespace InvitationMessages

// The three parts of an invitation link.
struct InviteLinkParams {
    QString orgId;
    QString inviteId;
    QString token; // the secret: never logged
    // For an invitation link that cannot be used: why, in the user's words (the parts are then
    // empty).
    QString problem;
    friend bool operator==(const InviteLinkParams&, const InviteLinkParams&) = default;
};

// What the acceptance sheet shows before the user decides.
struct InviteDetails {
    QString orgName;
    QString inviterName;
    MemberRole role = MemberRole::viewer;
    qint64 memberCount = 0;
    friend bool operator==(const InviteDetails&, const InviteDetails&) = default;
};

// The outcome of loading an invitation: it can be accepted (details), the user belongs to the
// organization already (orgName, role, joinedAt), it cannot be used (message, shown as it is) or
// it has expired.
struct InviteLoadResult {
    enum class Kind { ready, alreadyMember, error, expired };
    Kind kind = Kind::error;
    InviteDetails details;
    QString orgName;
    MemberRole role = MemberRole::viewer;
    QDateTime joinedAt;
    QString message;

    static InviteLoadResult ready(InviteDetails details);
    static InviteLoadResult alreadyMember(QString orgName, MemberRole role, QDateTime joinedAt);
    static InviteLoadResult error(QString message);
    static InviteLoadResult expired();
    friend bool operator==(const InviteLoadResult&, const InviteLoadResult&) = default;
};

// How an acceptance ended. The user is a member either way; without the key on this device the
// organization's content cannot be read until the key is recovered (a key request or a backup).
struct InviteAcceptance {
    bool keyStored = true;
};

// Invitation links: parsing an opened link, loading what the acceptance sheet shows, and
// accepting. Invitation documents are written by a producer outside this program; this service
// reads them and marks them accepted. Main thread; keeps no state between calls.
//
// The link's token serves twice: its SHA-256 (lower-case hex) must equal the invitation's
// "tokenHash", and it derives the key that opens the organization key sealed in the invitation.
// No log line carries it.
class InviteService {
public:
    struct Dependencies {
        FirestoreServiceProtocol& firestore;
        EncryptionService& encryption;
        AuditLogServiceProtocol& auditLog;
        const Clock& clock;
        // The web host of https invitation links; defaultWebHost() when empty.
        QString webHost = {};
    };

    // The product's web host, a setting of the build.
    static QString defaultWebHost() { return QStringLiteral("penwick.app"); }

    explicit InviteService(Dependencies dependencies);

    // penwick://invite?org=…&id=…&token=… (any path), or http(s)://<web host>/invite?… with
    // exactly that host and path. Scheme, host and path are compared as written, letter case
    // included; query values are percent-decoded and the first item of each name counts. Any
    // other link gives none without a log line; an invitation link without its three values gives
    // none with a warning that never shows the token.
    std::optional<InviteLinkParams> parseInviteURL(const QString& link) const;
    // For an invitation link (as parseInviteURL() knows one) that it gives nothing for: the
    // sentence that tells the user why (incomplete, or not well formed). None for any other link.
    // Logs nothing.
    std::optional<QString> unusableLinkProblem(const QString& link) const;

    // Never throws: problems become `error` (with the message to show) or `expired`.
    Task<InviteLoadResult> loadInviteDetails(QString orgId, QString inviteId, QString token,
                                             std::optional<QString> currentUserId);

    // Makes the user a member: checks the invitation (status, expiry, token hash, e-mail
    // address ignoring letter case), opens the sealed organization key with the token, refuses a
    // user who already has a member document, then commits the member document, the user's
    // membership, the invitation's acceptance and the member count in one batch. Nothing is
    // written before that batch. After it, the key is stored in the keychain (a failure is
    // reported through the result, not thrown: the membership stands), the local records are
    // created and "invite.accepted" is audited.
    //
    // Throws InviteError, or the gateway's and the encryption service's errors unchanged. Only a
    // member read that found no document counts as "not a member"; any other failure of that read
    // is thrown, as it proves nothing.
    Task<InviteAcceptance> acceptInvitation(QString orgId, QString inviteId, QString token,
                                            QString userId, QString displayName, QString email,
                                            ModelContext& context);

    // Saves `context`; a failure is logged with `operation` and passed over.
    static void saveContext(ModelContext& context, const QString& operation);

    // SHA-256 of the token's UTF-8 bytes as 64 lower-case hex digits.
    static QByteArray tokenHash(const QString& token);

private:
    FirestoreServiceProtocol& m_firestore;
    EncryptionService& m_encryption;
    AuditLogServiceProtocol& m_auditLog;
    const Clock& m_clock;
    QString m_webHost;
};

} // namespace penwick
