#pragma once

#include "platform/store/PersistentModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class Style;

// A binding of a style to a channel: an application or a web site.
class StyleChannelConnection final : public PersistentModel {
public:
    // Stored properties in schema order.
    enum Property {
        StyleRef,
        ChannelIdentifier,
        ChannelDisplayName,
        AssignedAt,
        SortOrder,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    StyleChannelConnection();

    static std::shared_ptr<StyleChannelConnection> create(const std::shared_ptr<Style>& style,
                                                          const QString& channelIdentifier,
                                                          const QString& channelDisplayName,
                                                          qint64 sortOrder);

    std::shared_ptr<Style> style() const;
    void setStyle(const std::shared_ptr<Style>& value);
    QString channelIdentifier() const { return text(ChannelIdentifier); }
    void setChannelIdentifier(const QString& value) { setValue(ChannelIdentifier, value); }
    QString channelDisplayName() const { return text(ChannelDisplayName); }
    void setChannelDisplayName(const QString& value) { setValue(ChannelDisplayName, value); }
    QDateTime assignedAt() const { return date(AssignedAt); }
    void setAssignedAt(const QDateTime& value) { setValue(AssignedAt, value); }
    qint64 sortOrder() const { return integer(SortOrder); }
    void setSortOrder(qint64 value) { setValue(SortOrder, value); }
};

} // namespace penwick
