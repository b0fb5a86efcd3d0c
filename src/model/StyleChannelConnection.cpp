#include "model/StyleChannelConnection.h"

#include "model/Style.h"

namespace penwick {

StyleChannelConnection::StyleChannelConnection() : PersistentModel(entityDescription()) {}

const EntityDescription& StyleChannelConnection::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("StyleChannelConnection"),
        {
            P::toOne(QStringLiteral("style"), &Style::entityDescription,
                     QStringLiteral("channelConnections")),
            P::attribute(QStringLiteral("channelIdentifier"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("channelDisplayName"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("assignedAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            P::attribute(QStringLiteral("sortOrder"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
        },
        [] { return std::make_shared<StyleChannelConnection>(); });
    return entity;
}

std::shared_ptr<StyleChannelConnection>
StyleChannelConnection::create(const std::shared_ptr<Style>& style,
                               const QString& channelIdentifier, const QString& channelDisplayName,
                               qint64 sortOrder) {
    auto c = std::make_shared<StyleChannelConnection>();
    c->setStyle(style);
    c->setChannelIdentifier(channelIdentifier);
    c->setChannelDisplayName(channelDisplayName);
    c->setSortOrder(sortOrder);
    c->setAssignedAt(ModelClock::now());
    return c;
}

std::shared_ptr<Style> StyleChannelConnection::style() const {
    return relatedOneAs<Style>(StyleRef);
}

void StyleChannelConnection::setStyle(const std::shared_ptr<Style>& value) {
    setRelatedOne(StyleRef, value);
}

} // namespace penwick
