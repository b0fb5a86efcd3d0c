#include "organizations/InviteService.h"

#include "accounts/FirestoreService.h"
#include "foundation/Clock.h"
#include "logging/Log.h"
#include "model/Organization.h"
#include "model/OrganizationMember.h"
#include "organizations/AuditLogService.h"
#include "organizations/EncryptionService.h"
#include "platform/cloud/DocumentDatabase.h"
#include "platform/crypto/Crypto.h"
#include "platform/store/ModelContext.h"
#include "platform/store/StoreError.h"

#include <QUrl>
#include <QUrlQuery>

#include <exception>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::invite;

QString describe(InviteError::Kind kind) {
    switch (kind) {
    case InviteError::invalidInvite:
        return QStringLiteral("Invalid invitation");
    case InviteError::inviteExpired:
        return QStringLiteral("This invitation has expired");
    case InviteError::inviteAlreadyAccepted:
        return QStringLiteral("This invitation has already been accepted");
    case InviteError::inviteRevoked:
        return QStringLiteral("This invitation has been revoked");
    case InviteError::orgKeyWrappingFailed:
        return QStringLiteral("Failed to wrap org encryption key");
    case InviteError::emailMismatch:
        return QStringLiteral("Your email does not match the invitation");
    case InviteError::invalidInput:
        break;
    case InviteError::tokenGenerationFailed:
        return QStringLiteral("Failed to generate secure invitation token");
    case InviteError::alreadyMember:
        return QStringLiteral("You are already a member of this organization");
    }
    return QStringLiteral("Invalid input parameters");
}

bool isMissingDocument(const std::exception& error) {
    const auto* firestore = dynamic_cast<const FirestoreError*>(&error);
    return firestore && firestore->kind() == FirestoreError::documentNotFound;
}

// A request the database refused for its form (an identifier it cannot hold), not for want of a
// connection.
bool isMalformedRequest(const std::exception& error) {
    const auto* database = dynamic_cast<const DocumentDatabaseError*>(&error);
    return database && database->errorCode() == DocumentDatabaseError::InvalidArgument;
}

// Only a database that cannot be reached is a matter of the connection; one on this computer
// that fails is not.
bool isUnreachable(const std::exception& error) {
    const auto* database = dynamic_cast<const DocumentDatabaseError*>(&error);
    return database && database->errorCode() == DocumentDatabaseError::Unavailable;
}

QString notFound() {
    return QStringLiteral("This invitation could not be found. Ask the person who invited you "
                          "for a new link.");
}

} // namespace

namespace InvitationMessages {

QString incompleteLink() {
    return QStringLiteral("This invitation link is incomplete. Open the whole link from the "
                          "invitation again.");
}

QString invalidLink() {
    return QStringLiteral("This invitation link is not valid. Open the link from the invitation "
                          "again, or ask the person who invited you for a new one.");
}

QString loadFailed(const std::exception& error) {
    if (isMissingDocument(error))
        return notFound();
    if (isMalformedRequest(error))
        return invalidLink();
    if (isUnreachable(error))
        return QStringLiteral("The invitation could not be loaded. Check your internet "
                              "connection and try again.");
    return QStringLiteral("The invitation could not be loaded. Try again; if it keeps failing, "
                          "restart Penwick.");
}

QString acceptFailed(const std::exception& error) {
    if (const auto* refusal = dynamic_cast<const InviteError*>(&error)) {
        if (refusal->kind() != InviteError::orgKeyWrappingFailed &&
            refusal->kind() != InviteError::tokenGenerationFailed &&
            refusal->kind() != InviteError::invalidInput)
            return refusal->userMessage();
        return QStringLiteral("This invitation carries no usable key for the organization. Ask "
                              "for a new invitation.");
    }
    if (isMissingDocument(error))
        return notFound();
    if (dynamic_cast<const CryptoError*>(&error) || dynamic_cast<const EncryptionError*>(&error))
        return QStringLiteral("This invitation link cannot open the organization's key. Ask for "
                              "a new invitation.");
    if (isMalformedRequest(error))
        return invalidLink();
    if (isUnreachable(error))
        return QStringLiteral("The invitation could not be accepted. Check your internet "
                              "connection and try again.");
    return QStringLiteral("The invitation could not be accepted. Try again; if it keeps failing, "
                          "restart Penwick.");
}

} // namespace InvitationMessages

namespace {

// The link as written, cut into its parts; nothing is normalised, so letter case survives.
struct RawLink {
    QString scheme;
    QString authority;
    QString path;
    std::optional<QString> query;
};

std::optional<RawLink> splitLink(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0 || text.mid(colon + 1, 2) != QLatin1String("//")) {
        return std::nullopt;
    }
    RawLink link;
    link.scheme = text.left(colon);
    qsizetype at = colon + 3;
    qsizetype end = at;
    while (end < text.size() && !QStringView(u"/?#").contains(text[end])) {
        ++end;
    }
    link.authority = text.mid(at, end - at);
    at = end;
    while (end < text.size() && text[end] != QLatin1Char('?') && text[end] != QLatin1Char('#')) {
        ++end;
    }
    link.path = text.mid(at, end - at);
    if (end < text.size() && text[end] == QLatin1Char('?')) {
        const qsizetype hash = text.indexOf(QLatin1Char('#'), end);
        link.query = text.mid(end + 1, hash < 0 ? -1 : hash - end - 1);
    }
    return link;
}

// What a log line may show of a link: no query and no fragment, where a token could stand.
QString withoutQuery(const RawLink& link) {
    return link.scheme + QStringLiteral("://") + link.authority + link.path;
}

QString errorText(const std::exception& error) {
    return LogError(error).description();
}

MemberRole roleFrom(const DocumentFields& fields) {
    const auto text = fields::string(fields, QStringLiteral("role"));
    return text ? fromRawValue<MemberRole>(*text).value_or(MemberRole::viewer) : MemberRole::viewer;
}

bool tokenMatches(const DocumentFields& invitation, const QString& token) {
    const auto stored = fields::string(invitation, QStringLiteral("tokenHash"));
    return stored && crypto::constantTimeEquals(stored->toUtf8(), InviteService::tokenHash(token));
}

bool expiredByDate(const DocumentFields& invitation, const QDateTime& now) {
    const auto expiresAt = fields::date(invitation, QStringLiteral("expiresAt"));
    return expiresAt && *expiresAt < now;
}

} // namespace

InviteError::InviteError(Kind kind)
    : Error(QStringLiteral("penwick.invite"), kind, describe(kind)) {}

InviteLoadResult InviteLoadResult::ready(InviteDetails details) {
    InviteLoadResult result;
    result.kind = Kind::ready;
    result.details = std::move(details);
    return result;
}

InviteLoadResult InviteLoadResult::alreadyMember(QString orgName, MemberRole role,
                                                 QDateTime joinedAt) {
    InviteLoadResult result;
    result.kind = Kind::alreadyMember;
    result.orgName = std::move(orgName);
    result.role = role;
    result.joinedAt = std::move(joinedAt);
    return result;
}

InviteLoadResult InviteLoadResult::error(QString message) {
    InviteLoadResult result;
    result.kind = Kind::error;
    result.message = std::move(message);
    return result;
}

InviteLoadResult InviteLoadResult::expired() {
    InviteLoadResult result;
    result.kind = Kind::expired;
    return result;
}

InviteService::InviteService(Dependencies d)
    : m_firestore(d.firestore), m_encryption(d.encryption), m_auditLog(d.auditLog),
      m_clock(d.clock), m_webHost(d.webHost.isEmpty() ? defaultWebHost() : d.webHost) {}

QByteArray InviteService::tokenHash(const QString& token) {
    SecureBytes bytes;
    try {
        bytes = crypto::utf8Of(token);
    } catch (const CryptoError&) {
        // No UTF-8 form, so no stored hash can match it.
        return {};
    }
    return crypto::sha256(bytes.view()).toHex();
}

std::optional<InviteLinkParams> InviteService::parseInviteURL(const QString& text) const {
    const auto link = splitLink(text);
    if (!link) {
        return std::nullopt;
    }
    const bool custom =
        link->scheme == QLatin1String("penwick") && link->authority == QLatin1String("invite");
    const bool web =
        (link->scheme == QLatin1String("https") || link->scheme == QLatin1String("http")) &&
        link->authority == m_webHost && link->path == QLatin1String("/invite");
    if (!custom && !web) {
        return std::nullopt;
    }
    if (!link->query || !QUrl(text, QUrl::StrictMode).isValid()) {
        Log::warning(kCategory, QStringLiteral("Invite URL has no query parameters"),
                     {{QStringLiteral("url"), withoutQuery(*link)}});
        return std::nullopt;
    }
    const QUrlQuery query(*link->query);
    std::optional<QString> orgId;
    std::optional<QString> inviteId;
    std::optional<QString> token;
    QUrlQuery shown;
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name == QLatin1String("org") && !orgId) {
            orgId = value;
        } else if (name == QLatin1String("id") && !inviteId) {
            inviteId = value;
        } else if (name == QLatin1String("token") && !token) {
            token = value;
        }
        // The value goes, the item stays (an empty, not a null, value keeps its "=").
        shown.addQueryItem(name, name == QLatin1String("token") ? QStringLiteral("") : value);
    }
    if (!orgId || orgId->isEmpty() || !inviteId || inviteId->isEmpty() || !token ||
        token->isEmpty()) {
        Log::warning(kCategory, QStringLiteral("Invite URL missing required parameters"),
                     {{QStringLiteral("url"), withoutQuery(*link) + QLatin1Char('?') +
                                                  shown.toString(QUrl::FullyEncoded)}});
        return std::nullopt;
    }
    // The parts name documents: one that no document can have makes the link malformed.
    if (!documentpath::isValidSegment(*orgId) || !documentpath::isValidSegment(*inviteId)) {
        Log::warning(kCategory, QStringLiteral("Invite URL has malformed parameters"),
                     {{QStringLiteral("url"), withoutQuery(*link)}});
        return std::nullopt;
    }
    Log::info(kCategory, QStringLiteral("Parsed invite URL"),
              {{QStringLiteral("scheme"), link->scheme},
               {QStringLiteral("orgId"), *orgId},
               {QStringLiteral("inviteId"), *inviteId}});
    return InviteLinkParams{*orgId, *inviteId, *token};
}

std::optional<QString> InviteService::unusableLinkProblem(const QString& text) const {
    const auto link = splitLink(text);
    if (!link)
        return std::nullopt;
    const bool custom =
        link->scheme == QLatin1String("penwick") && link->authority == QLatin1String("invite");
    const bool web =
        (link->scheme == QLatin1String("https") || link->scheme == QLatin1String("http")) &&
        link->authority == m_webHost && link->path == QLatin1String("/invite");
    if (!custom && !web)
        return std::nullopt;
    if (!link->query)
        return InvitationMessages::incompleteLink();
    if (!QUrl(text, QUrl::StrictMode).isValid())
        return InvitationMessages::invalidLink();
    const QUrlQuery query(*link->query);
    const auto first = [&](const QString& name) {
        return query.queryItemValue(name, QUrl::FullyDecoded);
    };
    const QString orgId = first(QStringLiteral("org"));
    const QString inviteId = first(QStringLiteral("id"));
    if (orgId.isEmpty() || inviteId.isEmpty() || first(QStringLiteral("token")).isEmpty())
        return InvitationMessages::incompleteLink();
    if (!documentpath::isValidSegment(orgId) || !documentpath::isValidSegment(inviteId))
        return InvitationMessages::invalidLink();
    return std::nullopt;
}

Task<InviteLoadResult> InviteService::loadInviteDetails(QString orgId, QString inviteId,
                                                        QString token,
                                                        std::optional<QString> currentUserId) {
    if (orgId.isEmpty() || inviteId.isEmpty() || token.isEmpty()) {
        co_return InviteLoadResult::error(InvitationMessages::incompleteLink());
    }
    if (!documentpath::isValidSegment(orgId) || !documentpath::isValidSegment(inviteId)) {
        co_return InviteLoadResult::error(InvitationMessages::invalidLink());
    }
    const Log::Metadata ids{{QStringLiteral("orgId"), orgId},
                            {QStringLiteral("inviteId"), inviteId}};
    const Log::Metadata invite{{QStringLiteral("inviteId"), inviteId}};
    Log::debug(kCategory, QStringLiteral("Loading invite details"), ids);

    std::optional<LogError> readFailure;
    QString readMessage;
    DocumentFields invitation;
    DocumentFields tenant;
    try {
        invitation = co_await m_firestore.getInvitation(orgId, inviteId);
    } catch (const std::exception& error) {
        readFailure = LogError(error);
        readMessage = InvitationMessages::loadFailed(error);
    }
    const auto failed = [&](const LogError& error, const QString& message) {
        Log::error(kCategory, QStringLiteral("Failed to load invite details"), error,
                   {{QStringLiteral("orgId"), orgId},
                    {QStringLiteral("inviteId"), inviteId},
                    {QStringLiteral("error"), error.description()}});
        return InviteLoadResult::error(message);
    };
    if (readFailure) {
        co_return failed(*readFailure, readMessage);
    }

    const auto status = fields::string(invitation, QStringLiteral("status"));
    if (invitation.isEmpty() || !status) {
        Log::warning(kCategory, QStringLiteral("Invalid invite — missing status"), invite);
        co_return InviteLoadResult::error(QStringLiteral("Invalid invitation."));
    }
    if (*status == QLatin1String("accepted")) {
        Log::debug(kCategory, QStringLiteral("Invite already accepted"), invite);
        co_return InviteLoadResult::error(
            QStringLiteral("This invitation has already been accepted."));
    }
    if (*status == QLatin1String("revoked")) {
        Log::debug(kCategory, QStringLiteral("Invite was revoked"), invite);
        co_return InviteLoadResult::error(QStringLiteral("This invitation has been revoked."));
    }
    if (expiredByDate(invitation, m_clock.currentDateTime())) {
        Log::debug(kCategory, QStringLiteral("Invite expired by date"), invite);
        co_return InviteLoadResult::expired();
    }
    if (*status == QLatin1String("expired")) {
        Log::debug(kCategory, QStringLiteral("Invite has expired status"), invite);
        co_return InviteLoadResult::expired();
    }
    if (!tokenMatches(invitation, token)) {
        Log::warning(kCategory, QStringLiteral("Token hash mismatch on load"), invite);
        co_return InviteLoadResult::error(QStringLiteral("Invalid invitation link."));
    }

    try {
        tenant = co_await m_firestore.getTenant(orgId);
    } catch (const std::exception& error) {
        readFailure = LogError(error);
        readMessage = InvitationMessages::loadFailed(error);
    }
    if (readFailure) {
        co_return failed(*readFailure, readMessage);
    }
    const QString orgName =
        fields::string(tenant, QStringLiteral("name")).value_or(QStringLiteral("Organization"));

    QList<DocumentEntry> members;
    try {
        members = co_await m_firestore.getMembers(orgId);
    } catch (const std::exception& error) {
        Log::error(
            kCategory,
            QStringLiteral("Failed to fetch members for invite details, defaulting to empty"),
            LogError(error),
            {{QStringLiteral("orgId"), orgId}, {QStringLiteral("error"), errorText(error)}});
        members.clear();
    }

    if (currentUserId) {
        for (const DocumentEntry& member : std::as_const(members)) {
            if (member.first == *currentUserId) {
                Log::debug(
                    kCategory, QStringLiteral("User is already a member"),
                    {{QStringLiteral("orgId"), orgId}, {QStringLiteral("userId"), *currentUserId}});
                co_return InviteLoadResult::alreadyMember(
                    orgName, roleFrom(member.second),
                    fields::date(member.second, QStringLiteral("joinedAt"))
                        .value_or(m_clock.currentDateTime()));
            }
        }
    }

    InviteDetails details;
    details.orgName = orgName;
    details.role = roleFrom(invitation);
    details.memberCount = members.size();
    details.inviterName = QStringLiteral("Team Admin");
    const QString invitedBy =
        fields::string(invitation, QStringLiteral("invitedBy")).value_or(QString());
    if (!invitedBy.isEmpty()) {
        for (const DocumentEntry& member : std::as_const(members)) {
            if (member.first == invitedBy) {
                const auto name = fields::string(member.second, QStringLiteral("displayName"));
                if (name) {
                    details.inviterName = *name;
                }
                break;
            }
        }
    }
    Log::debug(
        kCategory, QStringLiteral("Invite details loaded"),
        {{QStringLiteral("orgId"), orgId}, {QStringLiteral("role"), rawValue(details.role)}});
    co_return InviteLoadResult::ready(std::move(details));
}

Task<InviteAcceptance> InviteService::acceptInvitation(QString orgId, QString inviteId,
                                                       QString token, QString userId,
                                                       QString displayName, QString email,
                                                       ModelContext& context) {
    if (orgId.isEmpty() || inviteId.isEmpty() || token.isEmpty() || userId.isEmpty() ||
        email.isEmpty()) {
        throw InviteError(InviteError::invalidInput);
    }
    const Log::Metadata invite{{QStringLiteral("inviteId"), inviteId}};
    Log::info(kCategory, QStringLiteral("Accepting invitation"),
              {{QStringLiteral("orgId"), orgId},
               {QStringLiteral("inviteId"), inviteId},
               {QStringLiteral("userId"), userId}});

    const DocumentFields invitation = co_await m_firestore.getInvitation(orgId, inviteId);
    const auto status = fields::string(invitation, QStringLiteral("status"));
    if (invitation.isEmpty() || !status) {
        Log::warning(kCategory, QStringLiteral("Invalid invite — missing status"), invite);
        throw InviteError(InviteError::invalidInvite);
    }
    if (*status == QLatin1String("accepted")) {
        Log::warning(kCategory, QStringLiteral("Invite already accepted"), invite);
        throw InviteError(InviteError::inviteAlreadyAccepted);
    }
    if (*status == QLatin1String("revoked")) {
        Log::warning(kCategory, QStringLiteral("Invite was revoked"), invite);
        throw InviteError(InviteError::inviteRevoked);
    }
    if (*status == QLatin1String("expired")) {
        Log::warning(kCategory, QStringLiteral("Invite expired"), invite);
        throw InviteError(InviteError::inviteExpired);
    }
    if (expiredByDate(invitation, m_clock.currentDateTime())) {
        Log::warning(kCategory, QStringLiteral("Invite expired by date"), invite);
        throw InviteError(InviteError::inviteExpired);
    }
    if (!tokenMatches(invitation, token)) {
        Log::warning(kCategory, QStringLiteral("Token hash mismatch"), invite);
        throw InviteError(InviteError::invalidInvite);
    }
    const auto invitedEmail = fields::string(invitation, QStringLiteral("email"));
    if (!invitedEmail || invitedEmail->toLower() != email.toLower()) {
        Log::warning(kCategory, QStringLiteral("Email mismatch on invite acceptance"), invite);
        throw InviteError(InviteError::emailMismatch);
    }
    const auto sealedKey = fields::data(invitation, QStringLiteral("encryptedOrgKey"));
    if (!sealedKey) {
        Log::error(kCategory, QStringLiteral("Missing encrypted org key on invite"), invite);
        throw InviteError(InviteError::orgKeyWrappingFailed);
    }
    SecureBytes orgKey = co_await m_encryption.unwrapKeyFromInvite(*sealedKey, token);

    // Only a read that found no document shows the user is not a member yet; a failed read
    // (an id refused as a path, the database unreachable) proves nothing, and the set writes
    // below would replace an existing membership.
    bool isMember = false;
    std::exception_ptr memberReadFailure;
    try {
        co_await m_firestore.getMember(orgId, userId);
        isMember = true;
    } catch (const FirestoreError& error) {
        if (error.kind() != FirestoreError::documentNotFound) {
            memberReadFailure = std::current_exception();
        }
    } catch (...) {
        memberReadFailure = std::current_exception();
    }
    if (memberReadFailure) {
        std::rethrow_exception(memberReadFailure);
    }
    const Log::Metadata member{{QStringLiteral("orgId"), orgId},
                               {QStringLiteral("userId"), userId}};
    if (isMember) {
        Log::warning(kCategory,
                     QStringLiteral("User is already a member — rejecting duplicate acceptance"),
                     {{QStringLiteral("orgId"), orgId},
                      {QStringLiteral("userId"), userId},
                      {QStringLiteral("inviteId"), inviteId}});
        throw InviteError(InviteError::alreadyMember);
    }
    Log::debug(kCategory,
               QStringLiteral("Duplicate member check passed — user is not yet a member"), member);

    const DocumentFields tenant = co_await m_firestore.getTenant(orgId);
    const QString orgName =
        fields::string(tenant, QStringLiteral("name")).value_or(QStringLiteral("Organization"));
    const QString slug = fields::string(tenant, QStringLiteral("slug")).value_or(QString());
    const QString ownerId = fields::string(tenant, QStringLiteral("ownerId")).value_or(QString());
    const qint64 keyVersion =
        fields::integer(tenant, QStringLiteral("encryptionKeyVersion")).value_or(1);
    const QString role = rawValue(roleFrom(invitation));
    const auto invitedBy = fields::string(invitation, QStringLiteral("invitedBy"));

    const FieldValue now = fields::timestamp(m_clock.currentDateTime());
    const QList<FirestoreBatchOp> batch{
        FirestoreBatchOp::set(QStringLiteral("tenants/%1/members/%2").arg(orgId, userId),
                              {{QStringLiteral("role"), role},
                               {QStringLiteral("displayName"), displayName},
                               {QStringLiteral("email"), email},
                               {QStringLiteral("joinedAt"), now},
                               {QStringLiteral("invitedBy"), invitedBy.value_or(QString())},
                               {QStringLiteral("invitationId"), inviteId}},
                              false),
        FirestoreBatchOp::set(QStringLiteral("users/%1/memberships/%2").arg(userId, orgId),
                              {{QStringLiteral("role"), role},
                               {QStringLiteral("orgName"), orgName},
                               {QStringLiteral("orgId"), orgId},
                               {QStringLiteral("joinedAt"), now}},
                              false),
        FirestoreBatchOp::update(QStringLiteral("tenants/%1/invitations/%2").arg(orgId, inviteId),
                                 {{QStringLiteral("status"), QStringLiteral("accepted")}}),
        FirestoreBatchOp::increment(QStringLiteral("tenants/") + orgId,
                                    QStringLiteral("memberCount"), 1),
    };
    co_await m_firestore.executeBatch(batch);

    InviteAcceptance acceptance;
    try {
        co_await m_encryption.storeOrgKey(std::move(orgKey), orgId, userId);
    } catch (const std::exception& error) {
        Log::error(kCategory,
                   QStringLiteral("Key storage failed after membership confirmation — user can "
                                  "recover via key request"),
                   LogError(error),
                   {{QStringLiteral("orgId"), orgId},
                    {QStringLiteral("userId"), userId},
                    {QStringLiteral("inviteId"), inviteId},
                    {QStringLiteral("error"), errorText(error)}});
        acceptance.keyStored = false;
    }

    context.insert(Organization::create(orgId, orgName, slug, ownerId, keyVersion));
    context.insert(OrganizationMember::create(
        orgId, userId, fromRawValue<MemberRole>(role).value_or(MemberRole::viewer), displayName,
        email, invitedBy));
    saveContext(context, QStringLiteral("acceptInvitation"));

    // Named, not braced in the call: g++ 12 miscompiles an initializer list inside co_await.
    const QMap<QString, QString> details{{QStringLiteral("inviteId"), inviteId}};
    co_await m_auditLog.writeEntry(orgId, QStringLiteral("invite.accepted"), userId, details);
    Log::info(kCategory, QStringLiteral("Invitation accepted"),
              {{QStringLiteral("orgId"), orgId},
               {QStringLiteral("inviteId"), inviteId},
               {QStringLiteral("userId"), userId}});
    co_return acceptance;
}

void InviteService::saveContext(ModelContext& context, const QString& operation) {
    try {
        context.save();
    } catch (const StoreError& error) {
        Log::error(kCategory, QStringLiteral("Saving the local store failed"), error,
                   {{QStringLiteral("op"), operation}, {QStringLiteral("error"), error.detail()}});
    }
}

} // namespace penwick
