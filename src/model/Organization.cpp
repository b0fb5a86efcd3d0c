#include "model/Organization.h"

namespace penwick {

Organization::Organization() : PersistentModel(entityDescription()) {}

const EntityDescription& Organization::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("Organization"),
        {
            P::attribute(QStringLiteral("firestoreId"), AttributeType::Text,
                         StoreDefaults::constant(QString()))
                .unique(),
            P::attribute(QStringLiteral("name"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("slug"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("ownerId"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("encryptionKeyVersion"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(1))),
            P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            P::attribute(QStringLiteral("updatedAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
        },
        [] { return std::make_shared<Organization>(); });
    return entity;
}

std::shared_ptr<Organization> Organization::create(const QString& firestoreId, const QString& name,
                                                   const QString& slug, const QString& ownerId,
                                                   qint64 encryptionKeyVersion) {
    auto o = std::make_shared<Organization>();
    o->setFirestoreId(firestoreId);
    o->setName(name);
    o->setSlug(slug);
    o->setOwnerId(ownerId);
    o->setEncryptionKeyVersion(encryptionKeyVersion);
    const QDateTime now = ModelClock::now();
    o->setCreatedAt(now);
    o->setUpdatedAt(now);
    return o;
}

} // namespace penwick
