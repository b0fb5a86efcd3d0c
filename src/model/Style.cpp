#include "model/Style.h"

#include "model/StyleChannelConnection.h"
#include "model/StyleSample.h"

namespace penwick {

Style::Style() : SyncedModel(entityDescription()) {}

const EntityDescription& Style::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("Style"),
        SyncFields::appendedTo({
            P::attribute(QStringLiteral("stableId"), AttributeType::Uuid, StoreDefaults::newUuid()),
            P::attribute(QStringLiteral("name"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("usageCount"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::attribute(QStringLiteral("isFavorite"), AttributeType::Bool,
                         StoreDefaults::constant(false)),
            P::attribute(QStringLiteral("isActive"), AttributeType::Bool,
                         StoreDefaults::constant(true)),
            P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            P::optional(QStringLiteral("updatedAt"), AttributeType::Date),
            P::toMany(QStringLiteral("channelConnections"),
                      &StyleChannelConnection::entityDescription, QStringLiteral("style"),
                      DeleteRule::Cascade),
            P::toMany(QStringLiteral("samples"), &StyleSample::entityDescription,
                      QStringLiteral("style"), DeleteRule::Cascade),
            P::optional(QStringLiteral("cardSeed"), AttributeType::Integer),
            P::optional(QStringLiteral("cardColorHex"), AttributeType::Text),
        }),
        [] { return std::make_shared<Style>(); });
    return entity;
}

std::shared_ptr<Style> Style::create(const QString& name, qint64 usageCount, bool isFavorite,
                                     bool isActive, std::optional<qint64> cardSeed,
                                     const std::optional<QString>& cardColorHex,
                                     const std::optional<QString>& orgId,
                                     const std::optional<QString>& createdBy) {
    // `stableId` and `createdAt` keep their defaults: a fresh random id and the present time.
    auto s = std::make_shared<Style>();
    s->setName(name);
    s->setUsageCount(usageCount);
    s->setIsFavorite(isFavorite);
    s->setIsActive(isActive);
    s->setCardSeed(cardSeed);
    s->setCardColorHex(cardColorHex);
    s->setOrgId(orgId);
    s->setCreatedBy(createdBy);
    s->setSyncVersion(0);
    s->setSyncState(SyncState::local);
    return s;
}

QString Style::uniqueKey() const {
    QString key;
    // Whole Unicode scalars, so a character outside the basic plane becomes one underscore.
    for (char32_t scalar : name().toLower().toUcs4()) {
        const bool keep = QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
        key += keep ? QString::fromUcs4(&scalar, 1) : QStringLiteral("_");
    }
    const qint64 ms = createdAt().toMSecsSinceEpoch();
    return key + QLatin1Char('_') + QString::number(ms / 1000); // truncates toward zero
}

std::vector<std::shared_ptr<StyleChannelConnection>> Style::channelConnections() const {
    return relatedManyAs<StyleChannelConnection>(ChannelConnections);
}

std::vector<std::shared_ptr<StyleSample>> Style::samples() const {
    return relatedManyAs<StyleSample>(Samples);
}

} // namespace penwick
