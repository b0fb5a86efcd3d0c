#include "TestRecords.h"

namespace penwick::test {

using P = PropertyDescription;

const EntityDescription& Folder::entityDescription() {
    static const EntityDescription entity(
        QStringLiteral("Folder"),
        {P::attribute(QStringLiteral("name"), AttributeType::Text,
                      StoreDefaults::constant(QString())),
         P::attribute(QStringLiteral("sortOrder"), AttributeType::Integer,
                      StoreDefaults::constant(qint64(0))),
         P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                      StoreDefaults::currentDate()),
         P::toMany(QStringLiteral("items"), &Item::entityDescription, QStringLiteral("folder"),
                   DeleteRule::Cascade),
         P::optional(QStringLiteral("note"), AttributeType::Text)},
        [] { return std::make_shared<Folder>(); });
    return entity;
}

const EntityDescription& Item::entityDescription() {
    static const EntityDescription entity(
        QStringLiteral("Item"),
        {P::attribute(QStringLiteral("title"), AttributeType::Text,
                      StoreDefaults::constant(QString())),
         P::attribute(QStringLiteral("rank"), AttributeType::Integer,
                      StoreDefaults::constant(qint64(0))),
         P::toOne(QStringLiteral("folder"), &Folder::entityDescription, QStringLiteral("items")),
         P::optional(QStringLiteral("data"), AttributeType::Bytes),
         P::attribute(QStringLiteral("stableId"), AttributeType::Uuid, StoreDefaults::newUuid()),
         P::attribute(QStringLiteral("flag"), AttributeType::Bool, StoreDefaults::constant(false)),
         P::optional(QStringLiteral("orgId"), AttributeType::Text),
         P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                      StoreDefaults::currentDate())},
        [] { return std::make_shared<Item>(); });
    return entity;
}

const EntityDescription& Account::entityDescription() {
    static const EntityDescription entity(
        QStringLiteral("Account"),
        {P::attribute(QStringLiteral("uid"), AttributeType::Text,
                      StoreDefaults::constant(QString()))
             .unique(),
         P::attribute(QStringLiteral("name"), AttributeType::Text,
                      StoreDefaults::constant(QString())),
         P::attribute(QStringLiteral("level"), AttributeType::Integer,
                      StoreDefaults::constant(qint64(1)))},
        [] { return std::make_shared<Account>(); });
    return entity;
}

const EntityDescription& LegacyAccount::entityDescription() {
    static const EntityDescription entity(QStringLiteral("Account"),
                                          {P::attribute(QStringLiteral("uid"), AttributeType::Text,
                                                        StoreDefaults::constant(QString()))
                                               .unique(),
                                           P::attribute(QStringLiteral("name"), AttributeType::Text,
                                                        StoreDefaults::constant(QString()))},
                                          [] { return std::make_shared<LegacyAccount>(); });
    return entity;
}

const EntityDescription& Membership::entityDescription() {
    static const EntityDescription entity(
        QStringLiteral("Membership"),
        {P::attribute(QStringLiteral("org"), AttributeType::Text,
                      StoreDefaults::constant(QString())),
         P::attribute(QStringLiteral("user"), AttributeType::Text,
                      StoreDefaults::constant(QString())),
         P::attribute(QStringLiteral("role"), AttributeType::Text,
                      StoreDefaults::constant(QStringLiteral("viewer")))},
        [] { return std::make_shared<Membership>(); },
        {{QStringLiteral("org"), QStringLiteral("user")}});
    return entity;
}

const EntityDescription& Shelf::entityDescription() {
    static const EntityDescription entity(
        QStringLiteral("Shelf"),
        {P::attribute(QStringLiteral("label"), AttributeType::Text,
                      StoreDefaults::constant(QString())),
         P::toMany(QStringLiteral("books"), &Book::entityDescription, QStringLiteral("shelf"),
                   DeleteRule::Nullify)},
        [] { return std::make_shared<Shelf>(); });
    return entity;
}

const EntityDescription& Book::entityDescription() {
    static const EntityDescription entity(
        QStringLiteral("Book"),
        {P::attribute(QStringLiteral("title"), AttributeType::Text,
                      StoreDefaults::constant(QString())),
         P::toOne(QStringLiteral("shelf"), &Shelf::entityDescription, QStringLiteral("books"))},
        [] { return std::make_shared<Book>(); });
    return entity;
}

Schema testSchema(bool withLevel, SchemaVersion version) {
    const EntityDescription& account =
        withLevel ? Account::entityDescription() : LegacyAccount::entityDescription();
    return Schema({&Folder::entityDescription(), &Item::entityDescription(), &account,
                   &Membership::entityDescription(), &Shelf::entityDescription(),
                   &Book::entityDescription()},
                  version);
}

} // namespace penwick::test
