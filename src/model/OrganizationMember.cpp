#include "model/OrganizationMember.h"

namespace penwick {

OrganizationMember::OrganizationMember() : PersistentModel(entityDescription()) {}

const EntityDescription& OrganizationMember::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("OrganizationMember"),
        {
            P::attribute(QStringLiteral("orgId"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("userId"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("role"), AttributeType::Text,
                         StoreDefaults::constant(rawValue(MemberRole::viewer))),
            P::attribute(QStringLiteral("displayName"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("email"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("joinedAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            P::optional(QStringLiteral("invitedBy"), AttributeType::Text),
        },
        [] { return std::make_shared<OrganizationMember>(); },
        {{QStringLiteral("orgId"), QStringLiteral("userId")}});
    return entity;
}

std::shared_ptr<OrganizationMember>
OrganizationMember::create(const QString& orgId, const QString& userId, MemberRole role,
                           const QString& displayName, const QString& email,
                           const std::optional<QString>& invitedBy) {
    auto m = std::make_shared<OrganizationMember>();
    m->setOrgId(orgId);
    m->setUserId(userId);
    m->setRole(role);
    m->setDisplayName(displayName);
    m->setEmail(email);
    m->setInvitedBy(invitedBy);
    m->setJoinedAt(ModelClock::now());
    return m;
}

} // namespace penwick
